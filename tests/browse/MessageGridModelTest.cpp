// The message grid served a page at a time from a real store: the cells it reads are the ones a
// row-by-row fill would write, its memory stays bounded, and sorting and filtering keep the current
// row on the message the user sees.
#include "shell/MessageFilterBar.h"
#include "shell/TableGrid.h"
#include "platform/GridModel.h"
#include "platform/SqliteDb.h"
#include "platform/ValueText.h"
#include "shell/MainWindow.h"
#include "shell/MessageActions.h"
#include "store/MessageStoreReader.h"

#include "TestContext.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

namespace {

// More rows than the grid keeps in memory, so that reading them all pages rows in and out.
constexpr int Messages = GridModel::CachedRowsLimit + 3 * GridModel::PageRows + 5;

class LazyMessageGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = t.useEmptyStore();
        SqliteDb db(store);
        db.exec("BEGIN");
        for (const char* owner : {"big@x.example", "small@x.example"})
            db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES (?, ?, ?)",
                   {QString(owner).section('@', 0, 0), "", QString(owner)});
        SqliteStatement insert = db.prepare(
            "INSERT INTO Messages (ToAddress, ToDisplayName, MessageObjectID, FromAddress, FromDisplayName, ArrivalTime,"
            " MessageID, CallerANI, Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int m = 0; m < Messages; ++m) {
            // Every kind of value a cell shows: a date alone, midnight, a null subject, accents, mixed flags.
            const QString arrival = m % 7 == 0 ? QString("2026-03-%1").arg(1 + m % 28, 2, 10, QChar('0'))
                                  : m % 7 == 1 ? QString("2025-12-%1 00:00:00").arg(1 + m % 28, 2, 10, QChar('0'))
                                               : QString("2026-0%1-%2 %3:%4:09").arg(1 + m % 9).arg(10 + m % 18)
                                                     .arg(m % 24, 2, 10, QChar('0')).arg(m % 60, 2, 10, QChar('0'));
            insert.run({m % 11 == 0 ? "BIG@X.example" : "big@x.example", "Big", QString("OBJ%1").arg(m, 9, 10, QChar('0')),
                        QString("s%1@x.example").arg(m % 13), m % 3 == 0 ? QString("Zoë Ångström") : QString("caller %1").arg(m % 17),
                        arrival, QString("<%1@x>").arg(m), QString("555%1").arg(m % 1000, 4, 10, QChar('0')),
                        m % 5 == 0 ? QVariant() : QVariant(QString("Subject %1").arg(m % 97)), m % 2 == 0, m % 3 == 0,
                        m % 4 == 0, m % 5 == 0});
        }
        insert.run({"small@x.example", "Small", "SMALL0000001", "a@x.example", "A", "2026-01-01 10:00:00", "<s1@x>",
                    "5551", "hello", 0, 0, 0, 0});
        db.exec("COMMIT");
        window.form().rsUsers = SqliteDb(store).query("SELECT Alias, DisplayName, SMTPAddress FROM Users");
        window.FillSubscriberGrid();
    }

    TableGrid& grid() { return window.gridMessages(); }
    int column(const char* key) { return grid().ColumnIndexOfKey(key); }
    QString cell(int row, const char* key) { return grid().CellProperty(Grid::CellText, row, column(key)).toString(); }
    // What the user sees selected: the text the view shows in its current row.
    QString seenCurrentId()
    {
        const QModelIndex current = window.gridMessagesTable->currentIndex();
        return current.sibling(current.row(), column("MessageObjectID")).data().toString();
    }
    void filter(const QString& text)
    {
        window.messageActions().filterBar()->filterText()->setText(text);
        window.messageActions().filterBar()->apply();
    }

    QApplication& app = test::application();
    TestContext t;
    frmMain window{t.ctx};
    QString store;
};

TEST_F(LazyMessageGrid, EveryCellReadsWhatARowByRowFillWrote)
{
    ASSERT_EQ(grid().RowCount(), Messages + 1);
    EXPECT_EQ(window.txtMessageCount->text(), QString::number(Messages));
    EXPECT_EQ(grid().CurrentRow(), 1);

    // The rows as the store hands them over, and the cells a fill writes from them.
    RecordSet rs = MessageStoreReader(store).messagesOf("big@x.example");
    ASSERT_EQ(rs.recordCount(), Messages);
    struct Expected {
        QStringList texts;
        QList<int> checks;
    };
    std::vector<Expected> expected;
    const char* const textKeys[] = {"MessageObjectID", "MessageID", "FromAddress", "FromDisplayName", "ToAddress",
                                    "ToDisplayName", "ArrivalTime", "Subject", "CallerANI"};
    const char* const flagKeys[] = {"Read", "SensitivityPrivate", "PriorityUrgent", "IsSecure"};
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Expected e;
        for (const char* key : textKeys)
            e.texts << valueText(rs.value(QString(key)));
        for (const char* key : flagKeys)
            e.checks << (rs.value(QString(key)).toBool() ? 1 : 0);
        expected.push_back(e);
    }
    // Read from the end, then from the start, then every row: rows are paged in and out meanwhile.
    std::vector<int> order;
    for (int row = Messages; row > Messages - 3; --row)
        order.push_back(row);
    for (int row = 1; row <= Messages; ++row)
        order.push_back(row);
    for (const int row : order) {
        SCOPED_TRACE(row);
        const Expected& e = expected[size_t(row - 1)];
        for (int k = 0; k < int(std::size(textKeys)); ++k)
            ASSERT_EQ(cell(row, textKeys[k]), e.texts[k]) << textKeys[k];
        for (int k = 0; k < int(std::size(flagKeys)); ++k)
            ASSERT_EQ(grid().CellProperty(Grid::CellChecked, row, column(flagKeys[k])).toInt(), e.checks[k]) << flagKeys[k];
        ASSERT_EQ(cell(row, "Selected"), "xxx");
        ASSERT_EQ(grid().CellProperty(Grid::CellChecked, row, column("Selected")).toInt(), 0);
    }
    EXPECT_EQ(cell(1, "ArrivalTime"), "2026-03-01"); // a date alone
    EXPECT_EQ(cell(2, "ArrivalTime"), "2025-12-02"); // midnight shows as the date
    EXPECT_EQ(cell(1, "Subject"), "");               // null
    EXPECT_LE(grid().model()->cachedRows(), GridModel::CachedRowsLimit);

    // The view shows what the grid operations read, flags as check boxes.
    const QModelIndex shown = window.gridMessagesTable->model()->index(3, column("Read"));
    EXPECT_EQ(shown.data(Qt::CheckStateRole).toInt(), expected[3].checks[0] ? Qt::Checked : Qt::Unchecked);
    EXPECT_EQ(shown.sibling(3, column("CallerANI")).data().toString(), expected[3].texts[8]);

    // A written cell keeps its value while its row would otherwise be paged out.
    grid().setCellProperty(Grid::CellText, 5, column("Subject"), "changed");
    for (int pass = 0; pass < 2; ++pass)
        for (int row = GridModel::PageRows + 1; row <= Messages; ++row)
            cell(row, "Subject");
    EXPECT_EQ(cell(5, "Subject"), "changed");
}

TEST_F(LazyMessageGrid, TheCurrentRowStaysTheSeenMessageThroughSortAndFilter)
{
    auto* count = window.messageActions().filterBar()->findChild<QLabel*>("lblFilterCount");
    grid().setCurrentRow(1000);
    const QString chosen = cell(1000, "MessageObjectID");
    ASSERT_EQ(seenCurrentId(), chosen);

    Q_EMIT window.gridMessagesTable->horizontalHeader()->sectionClicked(column("CallerANI"));
    Q_EMIT window.gridMessagesTable->horizontalHeader()->sectionClicked(column("CallerANI")); // descending
    EXPECT_NE(grid().CurrentRow(), 1000);
    EXPECT_EQ(cell(grid().CurrentRow(), "MessageObjectID"), chosen);
    EXPECT_EQ(seenCurrentId(), chosen);
    EXPECT_GE(cell(1, "CallerANI"), cell(Messages, "CallerANI"));

    // Its caller number: the filter keeps it and a few others; the rows keep their numbers.
    const QString caller = cell(grid().CurrentRow(), "CallerANI");
    const int sortedRow = grid().CurrentRow();
    filter(caller);
    int matching = 0;
    for (int row = 1; row < grid().RowCount(); ++row)
        matching += cell(row, "CallerANI").contains(caller) ? 1 : 0;
    ASSERT_GT(matching, 1);
    ASSERT_LT(matching, Messages);
    EXPECT_EQ(grid().RowCount(), Messages + 1);
    EXPECT_EQ(window.gridMessagesTable->model()->rowCount(), matching);
    EXPECT_EQ(count->text(), QString("%1 of %2").arg(matching).arg(Messages));
    EXPECT_EQ(grid().CurrentRow(), sortedRow);
    EXPECT_EQ(seenCurrentId(), chosen);
    EXPECT_TRUE(grid().RowShown(sortedRow));

    // A sort under the filter, and the filter gone: still the same message.
    Q_EMIT window.gridMessagesTable->horizontalHeader()->sectionClicked(column("ArrivalTime"));
    EXPECT_EQ(cell(grid().CurrentRow(), "MessageObjectID"), chosen);
    EXPECT_EQ(seenCurrentId(), chosen);
    filter("");
    EXPECT_EQ(window.gridMessagesTable->model()->rowCount(), Messages);
    EXPECT_EQ(seenCurrentId(), chosen);
    EXPECT_TRUE(count->isHidden());
}

TEST_F(LazyMessageGrid, ARowCountOfOneClearsAndAnotherOwnerReplacesTheRows)
{
    grid().setRowCount(1);
    EXPECT_EQ(grid().RowCount(), 1);
    EXPECT_EQ(window.gridMessagesTable->model()->rowCount(), 0);
    EXPECT_EQ(grid().model()->cachedRows(), 0);
    EXPECT_LT(grid().CurrentRow(), 1);
    EXPECT_THROW(grid().CellProperty(Grid::CellText, 1, 0), Failure);
    EXPECT_EQ(grid().ColumnCount(), 14); // the header row stays
    EXPECT_TRUE(grid().ColumnHidden(column("MessageObjectID")));

    grid().AppendRow("xxx");
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_EQ(grid().CurrentRow(), 1);

    window.gridSubscribers().setCurrentRow(2);
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_EQ(cell(1, "MessageObjectID"), "SMALL0000001");
    EXPECT_EQ(grid().CurrentRow(), 1);
    EXPECT_EQ(window.txtMessageCount->text(), "1");
}

} // namespace
