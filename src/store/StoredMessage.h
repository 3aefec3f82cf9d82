#pragma once
// A Messages row and the table's columns, declared once: the writer's INSERT, the rows read back, the
// grids' columns, the find hits and the export's CSV take them from here.

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <string_view>

namespace dw {

class RecordSet;

// One Messages row, columns in the order the import fills them.
struct StoredMessage {
    QString ToAlias;
    QString ToAddress;
    QString ToDisplayName;
    QString MessageObjectID;
    QString FromAddress;
    QString FromDisplayName;
    QDateTime ArrivalTime;
    QString MessageID;
    QString CallerANI;
    QString Subject;
    bool Read = false;
    bool PriorityUrgent = false;
    bool SensitivityPrivate = false;
    bool IsSecure = false;
};

// How a column's value is kept: text, the arrival time ("yyyy-MM-dd HH:mm:ss", local time), a flag.
enum class ColumnKind { Text, Time, Flag };

// A column: its name, how its value is kept, the caption lists and files show it under.
struct StoredColumn {
    const char* name;
    ColumnKind kind;
    const char* caption;
};

// Every column of Messages, in the table's order (StoredMessage's).
inline constexpr StoredColumn StoredColumns[] = {
    {"ToAlias", ColumnKind::Text, "ToAlias"},
    {"ToAddress", ColumnKind::Text, "Owner"},
    {"ToDisplayName", ColumnKind::Text, "ToDisplayName"},
    {"MessageObjectID", ColumnKind::Text, "MessageObjectID"},
    {"FromAddress", ColumnKind::Text, "Sender Address"},
    {"FromDisplayName", ColumnKind::Text, "Sender Name"},
    {"ArrivalTime", ColumnKind::Time, "Arrival Time"},
    {"MessageID", ColumnKind::Text, "MessageID"},
    {"CallerANI", ColumnKind::Text, "Caller ANI"},
    {"Subject", ColumnKind::Text, "Subject"},
    {"Read", ColumnKind::Flag, "Read"},
    {"PriorityUrgent", ColumnKind::Flag, "Urgent"},
    {"SensitivityPrivate", ColumnKind::Flag, "Private"},
    {"IsSecure", ColumnKind::Flag, "Secure"}};

// The declared column of that name; null for any other name.
constexpr const StoredColumn* storedColumn(std::string_view name)
{
    for (const StoredColumn& column : StoredColumns)
        if (name == column.name)
            return &column;
    return nullptr;
}

// The declared column of that name, for the lists of columns elsewhere (the grids, the hits, the
// CSV): a name that is not a Messages column stops the build.
consteval const StoredColumn* declaredColumn(std::string_view name)
{
    const StoredColumn* column = storedColumn(name);
    if (!column)
        throw "not a column of Messages";
    return column;
}

// The position of a declared column in StoredColumns (and in columnValues).
constexpr int columnIndex(const StoredColumn* column)
{
    return int(column - StoredColumns);
}

// The row's values in the order of StoredColumns.
QVariantList columnValues(const StoredMessage& message);
// The Messages row at the current record of rows holding the Messages columns.
StoredMessage storedMessageAt(const RecordSet& rows);
// "INSERT INTO Messages (every column) VALUES (one ? each)".
QString messageInsertStatement();
// Every column by name, in the table's order, each after `table` and a dot when one is given: what a
// statement that reads whole rows selects (never "*", which would also take a view's row id column).
QString messageColumnList(const QString& table = {});
// Every column with its type, in the table's order, as the CREATE TABLE of Messages names them (the
// owner's address required): for another table that keeps the same rows.
QString messageColumnDefinitions();

} // namespace dw
