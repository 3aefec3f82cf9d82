#include "browse/SubscriberViews.h"

#include "browse/GridFill.h"
#include "browse/MessageFilter.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Grid.h"
#include "platform/GridModel.h"
#include "platform/RecordSet.h"
#include "platform/Twips.h"
#include "platform/WaitCursor.h"
#include "platform/ValueText.h"
#include "store/OwnerMessageRows.h"

#include <QLabel>
#include <QTableView>

namespace dw {

const MessageColumn MessageColumns[14] = {
    {"Selected", "", 240, true, true},
    {"ArrivalTime", "Arrival Time", 960, false, false},
    {"Read", "Read", 960, true, false},
    {"IsSecure", "Secure", 630, true, false},
    {"PriorityUrgent", "Urgent", 735, true, false},
    {"SensitivityPrivate", "Private", 690, true, false},
    {"FromAddress", "Sender Address", 1305, false, false},
    {"FromDisplayName", "Sender Name", 1170, false, false},
    {"CallerANI", "Caller ANI", 1395, false, false},
    {"Subject", "Subject", 960, false, false},
    {"MessageID", "MessageID", 960, false, true},
    {"ToAddress", "ToAddress", 960, false, true},
    {"ToDisplayName", "ToDisplayName", 960, false, true},
    {"MessageObjectID", "MessageObjectID", 960, false, true},
};

namespace {

// Text cells in the order they are written; the flags follow.
const char* const TextKeys[] = {"MessageObjectID", "MessageID", "FromAddress", "FromDisplayName", "ToAddress",
                                "ToDisplayName", "ArrivalTime", "Subject", "CallerANI"};
const char* const FlagKeys[] = {"Read", "SensitivityPrivate", "PriorityUrgent", "IsSecure"};

void ignore(const Failure&) {}

// How one column of the message grid is written from a Messages row.
struct CellRule {
    int column;
    int field;    // index into the fields read; -1 for the "Selected" column
    bool checked; // check state from the field instead of text
    bool arrival; // the stored arrival time
};

bool isDigits(QStringView text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

// A stored arrival time as the grid shows a date-time ("yyyy-MM-dd HH:mm:ss", the day alone at
// midnight), sorting as a date. The stored local text already is that form, except in the small
// hours, where a change of clock may move it and midnight shows as the day: those, and any other
// form, go through the conversion to a date-time, which costs a time-zone lookup.
void writeArrivalTime(GridCell& cell, const QVariant& stored)
{
    const QString text = stored.toString();
    const QStringView v(text);
    if (text.size() == 19 && isDigits(v.mid(0, 4)) && v[4] == u'-' && isDigits(v.mid(5, 2)) && v[7] == u'-' &&
        isDigits(v.mid(8, 2)) && v[10] == u' ' && isDigits(v.mid(11, 2)) && v[13] == u':' && isDigits(v.mid(14, 2)) &&
        v[16] == u':' && isDigits(v.mid(17, 2)) && v.mid(11, 2) >= u"04" && v.mid(11, 2) <= u"23" &&
        QDate::fromString(text.left(10), Qt::ISODate).isValid() && QTime::fromString(text.mid(11), Qt::ISODate).isValid()) {
        cell.text = text;
        cell.sortValue = text;
        return;
    }
    const QDateTime when = stored.isNull() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
    cell.text = when.isValid() ? valueText(when) : valueText(stored);
    if (when.isValid())
        cell.sortValue = when;
}

// The owner's messages as rows of the message grid, each cell written as a load writes it: text
// cells with the value's own text form, flag cells with the stored boolean as check state, the
// "Selected" column with its placeholder "xxx" and check state 0.
class MessageGridRows : public GridRowSource, public MatchingRows {
public:
    MessageGridRows(const QString& storePath, const QString& ownerAddress, std::vector<CellRule> rules, int columns)
        : m_rows(storePath, ownerAddress), m_rules(std::move(rules)), m_columns(columns)
    {
        for (const char* key : TextKeys)
            m_fields << QString::fromLatin1(key);
        for (const char* key : FlagKeys)
            m_fields << QString::fromLatin1(key);
    }
    static int fieldOf(const char* key)
    {
        for (int i = 0; i < int(std::size(TextKeys)); ++i)
            if (qstrcmp(TextKeys[i], key) == 0)
                return i;
        for (int i = 0; i < int(std::size(FlagKeys)); ++i)
            if (qstrcmp(FlagKeys[i], key) == 0)
                return int(std::size(TextKeys)) + i;
        return -1;
    }

    int rowCount() const override { return m_rows.count(); }
    void read(const std::vector<int>& positions, const Take& take) override
    {
        m_rows.read(positions, m_fields, [&](int position, const QVariantList& values) { take(position, cells(values, m_rules)); });
    }
    std::vector<bool> matching(const MessageCriteria& criteria) override { return m_rows.matching(criteria); }
    void scan(const QList<int>& columns, const Take& take) override
    {
        // Only the asked columns' fields are read.
        std::vector<CellRule> rules;
        QStringList fields;
        for (const CellRule& rule : m_rules) {
            if (!columns.contains(rule.column))
                continue;
            rules.push_back({rule.column, rule.field < 0 ? -1 : int(fields.size()), rule.checked, rule.arrival});
            if (rule.field >= 0)
                fields << m_fields[rule.field];
        }
        if (fields.isEmpty())
            fields << m_fields.first(); // the rows are still walked for the "Selected" column
        m_rows.scan(fields, [&](int position, const QVariantList& values) { take(position, cells(values, rules)); });
    }

private:
    GridRowCells cells(const QVariantList& values, const std::vector<CellRule>& rules) const
    {
        GridRowCells row(m_columns);
        for (const CellRule& rule : rules) {
            GridCell& cell = row[rule.column];
            if (rule.field < 0) {
                cell.text = QStringLiteral("xxx");
                cell.checked = 0;
            } else if (rule.checked) {
                cell.checked = values[rule.field].toBool() ? 1 : 0;
            } else if (rule.arrival) {
                writeArrivalTime(cell, values[rule.field]);
            } else {
                cell.text = valueText(values[rule.field]);
            }
        }
        return row;
    }

    OwnerMessageRows m_rows;
    QStringList m_fields;
    std::vector<CellRule> m_rules;
    int m_columns;
};

void clearMessages(const SubscriberViewControls& controls)
{
    controls.gridMessages.setRowCount(1);
    controls.txtMessageCount->setText(QStringLiteral("0"));
}

} // namespace

void designMessageGrid(Grid& grid, QTableView* table)
{
    const int columns = int(std::size(MessageColumns));
    grid.setRowCount(1);
    grid.setColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        const MessageColumn& column = MessageColumns[c];
        grid.setCellProperty(Grid::CellText, 0, c, QString::fromLatin1(column.caption));
        grid.setColumnKey(c, QString::fromLatin1(column.key));
        grid.setColumnHidden(c, column.hidden);
        table->setColumnWidth(c, twipsToPixels(float(column.widthTwips)));
    }
}

void FillSubscriberGrid(AppContext& ctx, const RecordSet& rsUsers, const SubscriberViewControls& controls)
{
    if (!rsUsers.isOpen())
        return;
    WaitCursor busy;
    Grid& owners = controls.gridSubscribers;
    runStep([&] { owners.setRowCount(1); }, ignore);
    runStep([&] { owners.setDrawMode(Grid::DrawSuspended); }, ignore);
    runStep([&] { controls.txtObjectCount->setText(QString::number(rsUsers.recordCount())); }, ignore);
    runStep([&] { FillGridFromRecordset(owners, &rsUsers); }, ignore);
    runStep([&] { owners.FitColumns(0, 2); }, ignore);
    runStep([&] { owners.setDrawMode(Grid::DrawOn); }, ignore);
    // Without owners nothing of the backup opened before may stay listed.
    runStep([&] { owners.RowCount() >= 2 ? LoadMessages(ctx, controls) : clearMessages(controls); }, ignore);
}

void LoadMessages(AppContext& ctx, const SubscriberViewControls& controls)
{
    const auto report = [&ctx](const Failure& f) {
        ctx.dialogs->message(numberedReport(QStringLiteral("Error "), f, QStringLiteral("LoadMessages"), OwnerKind::Form,
                                            QStringLiteral("frmMain")));
    };
    const auto step = [&report](auto&& body) { runStep(body, report); };
    Grid& owners = controls.gridSubscribers;
    Grid& messages = controls.gridMessages;

    if (owners.CurrentRow() < 1)
        return;
    QString address;
    step([&] {
        address = owners.CellProperty(Grid::CellText, owners.CurrentRow(), owners.ColumnIndexOfKey(QStringLiteral("SMTPAddress")))
                      .toString();
    });
    if (address.size() < 4)
        return;
    controls.txtMessageCount->setText(QStringLiteral("0"));

    // The cells are written in the grid's columns found by key, as each row is read.
    std::vector<CellRule> rules;
    const auto rule = [&](const char* key, bool checked) {
        step([&] {
            const int column = messages.ColumnIndexOfKey(QString::fromLatin1(key));
            if (column < 0 || column >= messages.ColumnCount())
                throw Failure(381, QStringLiteral("Subscript out of range"));
            rules.push_back({column, MessageGridRows::fieldOf(key), checked, qstrcmp(key, "ArrivalTime") == 0});
        });
    };
    for (const char* key : TextKeys)
        rule(key, false);
    rule("Selected", true);
    for (const char* key : FlagKeys)
        rule(key, true);

    std::shared_ptr<MessageGridRows> rows;
    step([&] {
        rows = std::make_shared<MessageGridRows>(ctx.MessageStoreConnectString, address, rules, messages.ColumnCount());
    });
    if (!rows)
        return;
    const int count = rows->rowCount();
    if (count < 1) {
        // The grid would still list the previous owner's messages under a count of 0; a message
        // extracted or restored from there would not be this owner's.
        step([&] { messages.setRowCount(1); });
        return;
    }
    step([&] { messages.setDrawMode(Grid::DrawSuspended); });
    step([&] { messages.setRowCount(1); });
    step([&] { messages.setRows(rows); });
    step([&] { controls.txtMessageCount->setText(QString::number(count)); });
    step([&] { messages.FitColumns(1, messages.ColumnCount() - 1); });
    step([&] { messages.setDrawMode(Grid::DrawOn); });
}

void gridSubscribers_CurrentRowChanged(AppContext& ctx, const SubscriberViewControls& controls)
{
    if (controls.gridSubscribers.DrawMode() != Grid::DrawSuspended)
        LoadMessages(ctx, controls);
}

} // namespace dw
