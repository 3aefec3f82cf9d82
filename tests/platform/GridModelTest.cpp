// The rows and cells behind every grid, without a view: rows written one by one or served by a row
// source a page at a time, sorted and filtered, and a model Qt's views can rely on throughout.
#include "platform/GridModel.h"

#include "TestContext.h"

#include <QAbstractItemModelTester>
#include <QDate>

#include <gtest/gtest.h>

using namespace dw;

namespace {

// Rows made up on demand: row i says "row i" in column 0 and holds i % 7 in column 1.
class CountingSource : public GridRowSource {
public:
    // Reports a fixed row count and counts calls and rows, so tests can see when paging reads the
    // source.
    explicit CountingSource(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    // Hands each requested position back through take, one row at a time, and counts one read per
    // call however many positions it covers.
    void read(const std::vector<int>& positions, const Take& take) override
    {
        ++reads;
        for (int p : positions) {
            ++rowsRead;
            take(p, cells(p));
        }
    }
    // Walks every row, filling only the requested columns; the other cells stay
    // default-constructed.
    void scan(const QList<int>& columns, const Take& take) override
    {
        for (int p = 0; p < m_rows; ++p) {
            // Two cells per row matches the two columns the tests set.
            GridRowCells row(2);
            for (int c : columns)
                row[c] = cells(p)[c];
            take(p, std::move(row));
        }
    }
    int reads = 0;
    int rowsRead = 0;

private:
    static GridRowCells cells(int p)
    {
        return {GridCell{QStringLiteral("row %1").arg(p), {}, -1}, GridCell{QString::number(p % 7), {}, -1}};
    }
    int m_rows;
};

// Collects what QAbstractItemModelTester reports: a broken promise of the model to its views.
QStringList* modelFaults = nullptr;
// Installed as the Qt message handler; keeps only messages that contain FAIL, and only while
// modelFaults points at a list.
void collectFaults(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (modelFaults && text.contains(QLatin1String("FAIL")))
        modelFaults->append(text);
}

// Reads the display text of one column for each row the model reports to views.
QStringList displayed(const GridModel& model, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.data(model.index(r, column), Qt::DisplayRole).toString();
    return texts;
}

} // namespace

TEST(GridModel, KeepsItsPromisesToViewsThroughEveryChange)
{
    test::application();
    QStringList faults;
    modelFaults = &faults;
    // The handler is installed before the tester exists and restored only after the inner scope
    // ends, so checks made while the model and tester are destroyed are also collected.
    const QtMessageHandler previous = qInstallMessageHandler(collectFaults);
    {
        // Each call below changes rows, columns, order, filter or source, and the tester checks
        // the signals and counts of every one.
        GridModel model(nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setColumns(2);
        model.header(0).text = QStringLiteral("Name");
        model.appendRow(QStringLiteral("b"));
        model.appendRow(QStringLiteral("a"));
        model.writeCell(0, 1, [](GridCell& c) { c.checked = 1; });
        model.sort(0, Qt::AscendingOrder);
        model.filter({0}, [](const GridRowCells& row) { return row[0].text == QLatin1String("a"); });
        // An empty column list and an empty predicate clear the filter.
        model.filter({}, {});
        model.setRowMarks(0, {{QStringLiteral("a"), {QStringLiteral("tip"), Qt::yellow}}});
        model.setSource(std::make_shared<CountingSource>(500));
        model.sort(1, Qt::DescendingOrder);
        model.filter({1}, [](const GridRowCells& row) { return row[1].text == QLatin1String("3"); });
        // Reading each shown row makes the source page in while the tester watches.
        for (int r = 0; r < model.rowCount(); ++r)
            model.data(model.index(r, 0), Qt::DisplayRole);
        model.setRows(3);
        // Emptying rows, then columns, ends with the model fully empty.
        model.setRows(0);
        model.setColumns(0);
    }
    qInstallMessageHandler(previous);
    modelFaults = nullptr;
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(GridModel, ASortIsStableAndTakesDatesAsDates)
{
    GridModel model(nullptr);
    model.setColumns(2);
    // Same day in column 1 for rows "b" and "c": they keep their order.
    const QList<std::pair<QString, QVariant>> rows{
        {"a", QDateTime(QDate(2026, 3, 10), QTime(9, 0))},
        {"b", QStringLiteral("2026-02-01 08:00:00")},
        {"c", QDateTime(QDate(2026, 2, 1), QTime(8, 0))},
        {"d", QDateTime(QDate(2025, 12, 31), QTime(23, 59))},
    };
    for (const auto& row : rows) {
        model.appendRow(row.first);
        // b holds its time as text and c as a QDateTime; both must sort as the same moment, so
        // they stay in append order whichever way the column is sorted.
        const QVariant date = row.second;
        model.writeCell(model.rows() - 1, 1, [&](GridCell& c) {
            c.text = date.toString();
            c.sortValue = date;
        });
    }
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(displayed(model, 0), QStringList({"d", "b", "c", "a"}));
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(displayed(model, 0), QStringList({"a", "b", "c", "d"}));
    // Column 0 carries no sort value here, so its text decides the order.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(displayed(model, 0), QStringList({"d", "c", "b", "a"}));
}

TEST(GridModel, AFilterHidesRowsWithoutRenumberingThem)
{
    GridModel model(nullptr);
    model.setColumns(1);
    for (const char* text : {"keep 1", "drop", "keep 2"})
        model.appendRow(text);
    model.filter({0}, [](const GridRowCells& row) { return row[0].text.startsWith(QLatin1String("keep")); });
    // rows counts every row, shownRows only those the filter kept; row numbers stay those of the
    // full set.
    EXPECT_EQ(model.rows(), 3);
    EXPECT_EQ(model.shownRows(), 2);
    // viewRowOf maps a row to its place among shown rows, or -1 when it is hidden; rowOfViewRow
    // maps back.
    EXPECT_EQ(model.viewRowOf(1), -1);
    EXPECT_EQ(model.viewRowOf(2), 1);
    EXPECT_EQ(model.rowOfViewRow(1), 2);
    // The flag chooses between shown rows only and all rows.
    EXPECT_EQ(model.columnTexts(0, true), QStringList({"keep 1", "keep 2"}));
    EXPECT_EQ(model.columnTexts(0, false), QStringList({"keep 1", "drop", "keep 2"}));
    model.filter({}, {});
    EXPECT_EQ(model.shownRows(), 3);
}

TEST(GridModel, ASourceIsReadAPageAtATimeAndItsCacheStaysBounded)
{
    GridModel model(nullptr);
    model.setColumns(2);
    auto source = std::make_shared<CountingSource>(100000);
    model.setSource(source);
    EXPECT_EQ(model.rowCount(), 100000);
    // Setting a source reads nothing; rows are read only when a cell is asked for.
    EXPECT_EQ(source->rowsRead, 0);

    EXPECT_EQ(model.data(model.index(70000, 0), Qt::DisplayRole).toString(), "row 70000");
    EXPECT_EQ(source->reads, 1);
    // One read of at most PageRows rows covers the requested row.
    EXPECT_LE(source->rowsRead, GridModel::PageRows);
    // The page around it came with it.
    EXPECT_EQ(model.data(model.index(70001, 0), Qt::DisplayRole).toString(), "row 70001");
    EXPECT_EQ(source->reads, 1);

    // Stepping by PageRows touches every page once, which would keep every row in memory if
    // nothing were evicted.
    for (int r = 0; r < 100000; r += GridModel::PageRows)
        model.data(model.index(r, 0), Qt::DisplayRole);
    EXPECT_LE(model.cachedRows(), GridModel::CachedRowsLimit);

    // A written cell stays in memory however much is read afterwards.
    model.writeCell(5, 0, [](GridCell& c) { c.text = QStringLiteral("changed"); });
    for (int r = 0; r < 100000; r += GridModel::PageRows)
        model.data(model.index(r, 1), Qt::DisplayRole);
    // The written row survives eviction, and its unwritten cell in column 1 still comes from the
    // source.
    EXPECT_EQ(model.cell(5, 0).text, "changed");
    EXPECT_EQ(model.cell(5, 1).text, "5");
}

TEST(GridModel, CheckStatesAndMarksReachTheView)
{
    GridModel model(nullptr);
    model.setColumns(2);
    model.header(1).text = QStringLiteral("Read");
    model.appendRow(QStringLiteral("marked"));
    model.appendRow(QStringLiteral("plain"));
    model.writeCell(0, 1, [](GridCell& c) { c.checked = 1; });
    model.writeCell(1, 1, [](GridCell& c) { c.checked = 0; });
    // The mark is keyed by the text "marked", so only that row's cells carry the tip.
    model.setRowMarks(0, {{QStringLiteral("marked"), {QStringLiteral("sent before"), Qt::yellow}}});

    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Read");
    // checked 1 shows as Checked and 0 as Unchecked; a cell never given a check state shows none.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), "sent before");
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
    // Read-only: a check box shows a stored flag.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
}
