#include "shell/MessageGridRows.h"

#include "platform/ValueText.h"

#include <QDateTime>

namespace dw {

namespace {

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

} // namespace

MessageGridRows::MessageGridRows(std::unique_ptr<MessageRows> rows, std::vector<CellRule> rules, int columns)
    : m_rows(std::move(rows)), m_rules(std::move(rules)), m_columns(columns)
{
    for (const char* key : MessageTextKeys)
        m_fields << QString::fromLatin1(key);
    for (const char* key : MessageFlagKeys)
        m_fields << QString::fromLatin1(key);
}

int MessageGridRows::fieldOf(const char* key)
{
    for (int i = 0; i < int(std::size(MessageTextKeys)); ++i)
        if (qstrcmp(MessageTextKeys[i], key) == 0)
            return i;
    for (int i = 0; i < int(std::size(MessageFlagKeys)); ++i)
        if (qstrcmp(MessageFlagKeys[i], key) == 0)
            return int(std::size(MessageTextKeys)) + i;
    return -1;
}

CellRule MessageGridRows::textRule(int column, const char* key)
{
    return {column, fieldOf(key), false, qstrcmp(key, "ArrivalTime") == 0};
}

int MessageGridRows::rowCount() const
{
    return m_rows->count();
}

void MessageGridRows::read(const std::vector<int>& positions, const Take& take)
{
    m_rows->read(positions, m_fields, [&](int position, const QVariantList& values) { take(position, cells(values, m_rules)); });
}

std::vector<bool> MessageGridRows::matching(const MessageCriteria& criteria)
{
    return m_rows->matching(criteria);
}

void MessageGridRows::scan(const QList<int>& columns, const Take& take)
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
    m_rows->scan(fields, [&](int position, const QVariantList& values) { take(position, cells(values, rules)); });
}

GridRowCells MessageGridRows::cells(const QVariantList& values, const std::vector<CellRule>& rules) const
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

} // namespace dw
