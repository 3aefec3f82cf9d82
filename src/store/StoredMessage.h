#pragma once
// A Messages row and the table's columns, declared once: the writer's INSERT, the rows read back, the
// grids' keys and the find hits take them from here.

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

struct StoredColumn {
    const char* name;
    ColumnKind kind;
};

// Every column of Messages, in the table's order (StoredMessage's).
inline constexpr StoredColumn StoredColumns[] = {
    {"ToAlias", ColumnKind::Text},         {"ToAddress", ColumnKind::Text},    {"ToDisplayName", ColumnKind::Text},
    {"MessageObjectID", ColumnKind::Text}, {"FromAddress", ColumnKind::Text},  {"FromDisplayName", ColumnKind::Text},
    {"ArrivalTime", ColumnKind::Time},     {"MessageID", ColumnKind::Text},    {"CallerANI", ColumnKind::Text},
    {"Subject", ColumnKind::Text},         {"Read", ColumnKind::Flag},         {"PriorityUrgent", ColumnKind::Flag},
    {"SensitivityPrivate", ColumnKind::Flag}, {"IsSecure", ColumnKind::Flag}};

// The declared column of that name; null for any other name. Lists of columns elsewhere (the grids'
// keys, the hits) are checked against it when the program is built.
constexpr const StoredColumn* storedColumn(std::string_view name)
{
    for (const StoredColumn& column : StoredColumns)
        if (name == column.name)
            return &column;
    return nullptr;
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

} // namespace dw
