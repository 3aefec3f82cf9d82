/*
 * Reads a message store through one shared connection: its owners, an owner's messages, messages
 * by object id, search hits and counts. Owner lookups bind the case-folded address into
 * ownerMessagesQuery with an ORDER BY chosen by orderBy. Searches go through searchMessageIds, and
 * their row ids become lazy MessageRows, are joined back to Messages in search order through a
 * JSON list, or are looked up one at a time. Results come back as RecordSets, as callbacks on a
 * live statement, or as vectors of StoredMessage built by allRows.
 */
#include "store/MessageStoreReader.h"

#include "platform/TextFolding.h"
#include "store/MessageSearch.h"
#include "store/StoreSchema.h"
#include "store/Transaction.h"

namespace dw {

namespace {

// The three owner columns in this order, used by both owners() and eachOwner().
const QString Owners = QStringLiteral("SELECT Alias, DisplayName, SMTPAddress FROM Users");

// A found message's columns: its owner first, then every Messages column.
const QString FoundColumns = QStringLiteral("SELECT Messages.ToAddress AS Owner, %1 ").arg(messageColumnList(QStringLiteral("Messages")));

// Both texts become the ORDER BY of ownerMessagesQuery. Stored sorts by the search table's row id
// column, which is the order the import added rows. Arrival breaks ties between equal arrival
// times by rowid.
QString orderBy(MessageOrder order)
{
    return order == MessageOrder::Stored ? QStringLiteral("MessageSearch.MessageRowId")
                                         : QStringLiteral("Messages.ArrivalTime, Messages.rowid");
}

// On an empty result moveFirst is false and an empty vector comes back; reserve sizes the vector
// from the record count up front.
std::vector<StoredMessage> allRows(RecordSet rows)
{
    std::vector<StoredMessage> messages;
    messages.reserve(rows.recordCount());
    for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
        messages.push_back(storedMessageAt(rows));
    return messages;
}

// The store is brought up to the current version before the reader keeps the connection, so every
// later query can rely on the search tables.
std::shared_ptr<SqliteDb> preparedStore(const QString& storePath)
{
    auto db = std::make_shared<SqliteDb>(storePath);
    prepareMessageStore(*db, storePath);
    return db;
}

} // namespace

MessageStoreReader::MessageStoreReader(const QString& storePath) : m_db(preparedStore(storePath)) {}

MessageStoreReader::MessageStoreReader(std::shared_ptr<SqliteDb> db) : m_db(std::move(db)) {}

RecordSet MessageStoreReader::owners()
{
    return m_db->query(Owners);
}

void MessageStoreReader::eachOwner(const std::function<void(const SqliteStatement&)>& row)
{
    m_db->eachRow(Owners, {}, row);
}

// The address is folded here because the query compares it with the folded owner key, not with the
// stored address.
RecordSet MessageStoreReader::messagesOf(const QString& ownerAddress, MessageOrder order)
{
    return m_db->query(ownerMessagesQuery(orderBy(order)), {foldCase(ownerAddress)});
}

void MessageStoreReader::eachMessageOf(const QString& ownerAddress, const std::function<void(const SqliteStatement&)>& row)
{
    m_db->eachRow(ownerMessagesQuery(orderBy(MessageOrder::Stored)), {foldCase(ownerAddress)}, row);
}

std::vector<StoredMessage> MessageStoreReader::storedMessagesOf(const QString& ownerAddress, MessageOrder order)
{
    return allRows(messagesOf(ownerAddress, order));
}

// The owner's row ids are read now; the rows' fields are read later through the same shared
// connection.
MessageRows MessageStoreReader::messageRowsOf(const QString& ownerAddress)
{
    return MessageRows(m_db, ownerAddress, ownerMessageIds(*m_db, ownerAddress));
}

std::vector<StoredMessage> MessageStoreReader::messagesWithIds(const QStringList& objectIds)
{
    // One pass over the store for any number of ids; of rows sharing an id the first is taken.
    return allRows(m_db->query(
        QStringLiteral("SELECT %1 FROM Messages WHERE rowid IN (SELECT min(rowid) FROM Messages WHERE MessageObjectID IN "
                       "(SELECT value FROM json_each(?)) GROUP BY MessageObjectID) ORDER BY ArrivalTime, rowid").arg(messageColumnList()),
        {jsonListParameter(objectIds)}));
}

// ORDER BY rowid LIMIT 1 takes the first stored row when several rows share the id, the same row
// messagesWithIds picks.
std::optional<StoredMessage> MessageStoreReader::message(const QString& objectId)
{
    RecordSet row = m_db->query(QStringLiteral("SELECT %1 FROM Messages WHERE MessageObjectID = ? ORDER BY rowid LIMIT 1").arg(messageColumnList()),
                                {objectId});
    if (!row.moveFirst())
        return std::nullopt;
    return storedMessageAt(row);
}

std::vector<qint64> MessageStoreReader::foundIds(const MessageCriteria& criteria)
{
    return searchMessageIds(*m_db, criteria);
}

MessageRows MessageStoreReader::foundRows(const MessageCriteria& criteria)
{
    // The owner address is left empty because the hits span owners.
    return MessageRows(m_db, QString(), foundIds(criteria));
}

// hit.key is each id's index in the JSON array, so rows follow the search's order; for example ids
// [42, 7] give row 42, then row 7. An id with no Messages row drops out of the join.
RecordSet MessageStoreReader::foundMessages(const MessageCriteria& criteria)
{
    // In the order of the search.
    return m_db->query(FoundColumns + QStringLiteral("FROM json_each(?) AS hit JOIN Messages ON Messages.rowid = hit.value "
                                                     "ORDER BY hit.key"),
                       {jsonListParameter(foundIds(criteria))});
}

void MessageStoreReader::eachFoundMessage(const MessageCriteria& criteria,
                                          const std::function<void(const SqliteStatement&)>& row)
{
    // One look-up by row id each, in the order of the search: nothing is sorted or held. One read
    // transaction for all of them, so the store is locked once, not at every look-up.
    Transaction reading(*m_db);
    // Prepared once and bound again for each id, instead of one statement per hit.
    SqliteStatement message = m_db->prepare(FoundColumns + QStringLiteral("FROM Messages WHERE rowid = ?"));
    for (const qint64 id : foundIds(criteria))
        if (message.first({id})) {
            row(message);
            message.reset();
        }
    reading.commit();
}

// With no address the aggregate scans Messages; with one, a single entry of the owner's part of
// the search key is read.
QDate MessageStoreReader::newestArrivalDay(const QString& ownerAddress)
{
    RecordSet newest = ownerAddress.isEmpty()
                         ? m_db->query(QStringLiteral("SELECT MAX(ArrivalTime) FROM Messages"))
                         // The owner's last entry of the search table's key (owner, arrival): no scan.
                         : m_db->query(ownerMessagesQuery(QStringLiteral("MessageSearch.Arrival DESC LIMIT 1")),
                                       {foldCase(ownerAddress)});
    if (!newest.moveFirst())
        return {};
    // The aggregate has only column 0, while the owner query names its columns, so ArrivalTime is
    // read by name.
    const QVariant value = ownerAddress.isEmpty() ? newest.value(0) : newest.value(QStringLiteral("ArrivalTime"));
    // Stored as "yyyy-MM-dd HH:mm:ss"; an aggregate keeps the text.
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                  : QDate::fromString(value.toString().left(10), Qt::ISODate);
}

double MessageStoreReader::messageCount()
{
    return m_db->query(QStringLiteral("SELECT COUNT(*) FROM Messages")).value(0).toDouble();
}

int MessageStoreReader::ownerCount()
{
    return m_db->query(QStringLiteral("SELECT COUNT(*) FROM Users")).value(0).toInt();
}

bool MessageStoreReader::importCompleted()
{
    // Stores made before completion was recorded have no such table.
    if (!m_db->query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'ImportCompleted'")).moveFirst())
        return true;
    // The table exists but gets its row only from markImportComplete, so an empty table means the
    // import never finished.
    return m_db->query(QStringLiteral("SELECT 1 FROM ImportCompleted")).moveFirst();
}

} // namespace dw
