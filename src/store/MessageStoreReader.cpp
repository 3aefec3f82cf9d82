#include "store/MessageStoreReader.h"

#include "platform/TextFolding.h"
#include "store/MessageQueries.h"
#include "store/MessageSearch.h"
#include "store/StoreSchema.h"

namespace dw {

MessageStoreReader::MessageStoreReader(const QString& storePath) : m_db(storePath)
{
    prepareMessageStore(m_db, storePath);
}

namespace {

const QString Owners = QStringLiteral("SELECT Alias, DisplayName, SMTPAddress FROM Users");

} // namespace

RecordSet MessageStoreReader::owners()
{
    return m_db.query(Owners);
}

RecordSet MessageStoreReader::messagesOf(const QString& ownerAddress)
{
    return m_db.query(ownerMessagesQuery(QStringLiteral("MessageSearch.MessageRowId")), {foldCase(ownerAddress)});
}

void MessageStoreReader::eachOwner(const std::function<void(const SqliteStatement&)>& row)
{
    m_db.eachRow(Owners, {}, row);
}

void MessageStoreReader::eachMessageOf(const QString& ownerAddress, const std::function<void(const SqliteStatement&)>& row)
{
    m_db.eachRow(ownerMessagesQuery(QStringLiteral("MessageSearch.MessageRowId")), {foldCase(ownerAddress)}, row);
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
    return storedMessageAt(row);
}

bool MessageStoreReader::importCompleted()
{
    // Stores made before completion was recorded have no such table.
    if (!m_db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'ImportCompleted'")).moveFirst())
        return true;
    return m_db.query(QStringLiteral("SELECT 1 FROM ImportCompleted")).moveFirst();
}

} // namespace dw
