/*
 * Builds the SQL texts of Messages (the INSERT, a select list, the column definitions) from the
 * single column table StoredColumns, and moves a StoredMessage to and from rows. The writer binds
 * columnValues in the order of messageInsertStatement's placeholders, so both follow
 * StoredColumns.
 */
#include "store/StoredMessage.h"

#include "platform/RecordSet.h"

#include <QStringList>

namespace dw {

QVariantList columnValues(const StoredMessage& m)
{
    // This list is positional: its order must stay that of StoredColumns, because the INSERT's
    // placeholders are bound one by one.
    return {m.ToAlias,   m.ToAddress,         m.ToDisplayName,  m.MessageObjectID, m.FromAddress,
            m.FromDisplayName, m.ArrivalTime, m.MessageID,      m.CallerANI,       m.Subject,
            m.Read,      m.PriorityUrgent,    m.SensitivityPrivate, m.IsSecure};
}

StoredMessage storedMessageAt(const RecordSet& rows)
{
    // Values are read by column name, so a select may list the columns in any order.
    const auto text = [&](const char* name) { return rows.value(QLatin1String(name)).toString(); };
    const auto flag = [&](const char* name) { return rows.value(QLatin1String(name)).toBool(); };
    StoredMessage m;
    m.ToAlias = text("ToAlias");
    m.ToAddress = text("ToAddress");
    m.ToDisplayName = text("ToDisplayName");
    m.MessageObjectID = text("MessageObjectID");
    m.FromAddress = text("FromAddress");
    m.FromDisplayName = text("FromDisplayName");
    // An arrival time that is not a date stays invalid.
    const QVariant arrival = rows.value(QStringLiteral("ArrivalTime"));
    if (arrival.typeId() == QMetaType::QDateTime)
        m.ArrivalTime = arrival.toDateTime();
    m.MessageID = text("MessageID");
    m.CallerANI = text("CallerANI");
    m.Subject = text("Subject");
    m.Read = flag("Read");
    m.PriorityUrgent = flag("PriorityUrgent");
    m.SensitivityPrivate = flag("SensitivityPrivate");
    m.IsSecure = flag("IsSecure");
    return m;
}

QString messageColumnList(const QString& table)
{
    QStringList names;
    for (const StoredColumn& column : StoredColumns)
        names << (table.isEmpty() ? QLatin1String(column.name) : table + QLatin1Char('.') + QLatin1String(column.name));
    return names.join(QLatin1String(", "));
}

QString messageInsertStatement()
{
    QStringList names;
    QStringList places;
    for (const StoredColumn& column : StoredColumns) {
        names << QLatin1String(column.name);
        // There is one ? per column, so the 14 columns give 14 placeholders.
        places << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO Messages (%1) VALUES (%2)").arg(names.join(QLatin1String(", ")), places.join(QLatin1String(", ")));
}

QString messageColumnDefinitions()
{
    QStringList columns;
    for (const StoredColumn& column : StoredColumns) {
        // Text gives TEXT, Time gives DATETIME and Flag gives BOOLEAN, e.g. "ArrivalTime DATETIME"
        // and "Read BOOLEAN".
        const char* type = column.kind == ColumnKind::Text ? "TEXT" : column.kind == ColumnKind::Time ? "DATETIME" : "BOOLEAN";
        // The test compares addresses: storedColumn returns the entry in StoredColumns itself, so
        // only ToAddress becomes "ToAddress TEXT NOT NULL".
        const bool required = &column == storedColumn("ToAddress");
        columns << QStringLiteral("%1 %2%3").arg(QLatin1String(column.name), QLatin1String(type),
                                                 required ? QStringLiteral(" NOT NULL") : QString());
    }
    // The line break and indent only lay out the CREATE TABLE text.
    return columns.join(QLatin1String(",\n    "));
}

} // namespace dw
