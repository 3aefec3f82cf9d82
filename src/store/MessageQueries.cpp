#include "store/MessageQueries.h"

#include "platform/RecordSet.h"
#include "platform/SqliteDb.h"
#include "platform/TextFolding.h"
#include "store/MessageSearch.h"
#include "store/StoreSchema.h"
#include "store/Transaction.h"

namespace dw {

namespace {

std::vector<StoredMessage> allRows(RecordSet rows)
{
    std::vector<StoredMessage> messages;
    messages.reserve(rows.recordCount());
    for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
        messages.push_back(storedMessageAt(rows));
    return messages;
}

// A found message's columns: its owner first, then every Messages column.
const QString FoundColumns = QStringLiteral("SELECT Messages.ToAddress AS Owner, %1 ").arg(messageColumns(QStringLiteral("Messages")));

} // namespace

StoredMessage storedMessageAt(const RecordSet& rows)
{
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

std::vector<StoredMessage> messagesOfOwner(const QString& storePath, const QString& ownerAddress)
{
    SqliteDb db(storePath);
    prepareMessageStore(db, storePath);
    return allRows(db.query(ownerMessagesQuery(QStringLiteral("Messages.ArrivalTime, Messages.rowid")), {foldCase(ownerAddress)}));
}

QDate newestArrivalDay(const QString& storePath, const QString& ownerAddress)
{
    RecordSet newest = ownerAddress.isEmpty()
                         ? SqliteDb(storePath).query(QStringLiteral("SELECT MAX(ArrivalTime) FROM Messages"))
                         // The owner's last entry of the search table's key (owner, arrival): no scan.
                         : SqliteDb(storePath).query(ownerMessagesQuery(QStringLiteral("MessageSearch.Arrival DESC LIMIT 1")),
                                                     {foldCase(ownerAddress)});
    if (!newest.moveFirst())
        return {};
    const QVariant value = ownerAddress.isEmpty() ? newest.value(0) : newest.value(QStringLiteral("ArrivalTime"));
    // Stored as "yyyy-MM-dd HH:mm:ss"; an aggregate keeps the text.
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                  : QDate::fromString(value.toString().left(10), Qt::ISODate);
}

std::vector<StoredMessage> messagesByObjectId(const QString& storePath, const QStringList& objectIds)
{
    // One pass over the store for any number of ids; of rows sharing an id the first is taken.
    return allRows(SqliteDb(storePath).query(
        QStringLiteral("SELECT * FROM Messages WHERE rowid IN (SELECT min(rowid) FROM Messages WHERE MessageObjectID IN "
                       "(SELECT value FROM json_each(?)) GROUP BY MessageObjectID) ORDER BY ArrivalTime, rowid"),
        {jsonListParameter(objectIds)}));
}

RecordSet findMessageRows(const QString& storePath, const MessageCriteria& criteria)
{
    SqliteDb db(storePath);
    prepareMessageStore(db, storePath);
    // In the order of the search.
    return db.query(FoundColumns + QStringLiteral("FROM json_each(?) AS hit JOIN Messages ON Messages.rowid = hit.value "
                                                  "ORDER BY hit.key"),
                    {jsonListParameter(searchMessageIds(db, criteria))});
}

void eachFoundMessage(const QString& storePath, const MessageCriteria& criteria,
                      const std::function<void(const SqliteStatement&)>& row)
{
    SqliteDb db(storePath);
    prepareMessageStore(db, storePath);
    // One look-up by row id each, in the order of the search: nothing is sorted or held. One read
    // transaction for all of them, so the store is locked once, not at every look-up.
    Transaction reading(db);
    SqliteStatement message = db.prepare(FoundColumns + QStringLiteral("FROM Messages WHERE rowid = ?"));
    for (const qint64 id : searchMessageIds(db, criteria))
        if (message.first({id})) {
            row(message);
            message.reset();
        }
    reading.commit();
}

} // namespace dw
