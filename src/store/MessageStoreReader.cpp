#include "store/MessageStoreReader.h"

#include "store/StoreSchema.h"

namespace dw {

MessageStoreReader::MessageStoreReader(const QString& storePath) : m_db(storePath)
{
    checkMessageStoreVersion(m_db, storePath);
}

RecordSet MessageStoreReader::owners()
{
    return m_db.query(QStringLiteral("SELECT Alias, DisplayName, SMTPAddress FROM Users"));
}

RecordSet MessageStoreReader::messagesOf(const QString& ownerAddress)
{
    return m_db.query(QStringLiteral("SELECT * FROM Messages WHERE ToAddress = ? COLLATE UNICODE_NOCASE"), {ownerAddress});
}

double MessageStoreReader::messageCount()
{
    return m_db.query(QStringLiteral("SELECT COUNT(*) FROM Messages")).value(0).toDouble();
}

std::optional<StoredMessage> MessageStoreReader::message(const QString& objectId)
{
    RecordSet row = m_db.query(QStringLiteral("SELECT * FROM Messages WHERE MessageObjectID = ? LIMIT 1"), {objectId});
    if (!row.moveFirst())
        return std::nullopt;
    const auto text = [&row](const char* column) { return row.value(QString::fromLatin1(column)).toString(); };
    const auto flag = [&row](const char* column) { return row.value(QString::fromLatin1(column)).toBool(); };
    return StoredMessage{text("ToAlias"),     text("ToAddress"),   text("ToDisplayName"),
                         text("MessageObjectID"), text("FromAddress"), text("FromDisplayName"),
                         row.value(QStringLiteral("ArrivalTime")).toDateTime(),
                         text("MessageID"),   text("CallerANI"),   text("Subject"),
                         flag("Read"),        flag("PriorityUrgent"), flag("SensitivityPrivate"),
                         flag("IsSecure")};
}

bool MessageStoreReader::importCompleted()
{
    // Stores made before completion was recorded have no such table.
    if (!m_db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'ImportCompleted'")).moveFirst())
        return true;
    return m_db.query(QStringLiteral("SELECT 1 FROM ImportCompleted")).moveFirst();
}

} // namespace dw
