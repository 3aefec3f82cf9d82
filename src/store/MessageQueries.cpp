#include "store/MessageQueries.h"

#include "platform/RecordSet.h"
#include "platform/SqliteDb.h"


#include <sqlite3.h>

namespace dw {

namespace {

QString argumentText(sqlite3_value* value)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
}

std::vector<StoredMessage> allRows(RecordSet rows)
{
    std::vector<StoredMessage> messages;
    messages.reserve(rows.recordCount());
    for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
        messages.push_back(storedMessageAt(rows));
    return messages;
}

} // namespace

MatchFunction::MatchFunction(SqliteDb& db, const MessageCriteria& criteria) : m_db(db), m_matcher(criteria)
{
    const auto matches = [](sqlite3_context* context, int, sqlite3_value** argv) {
        const auto* m = static_cast<const MessageMatcher*>(sqlite3_user_data(context));
        sqlite3_result_int(context, m->matches(argumentText(argv[0]), argumentText(argv[1]), argumentText(argv[2]),
                                               argumentText(argv[3]), argumentText(argv[4])));
    };
    if (sqlite3_create_function_v2(db.handle(), "dw_matches", 5, SQLITE_UTF8, &m_matcher, matches, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        db.fail(sqlite3_errcode(db.handle()));
}

MatchFunction::~MatchFunction()
{
    sqlite3_create_function_v2(m_db.handle(), "dw_matches", 5, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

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
    return allRows(SqliteDb(storePath).query(
        QStringLiteral("SELECT * FROM Messages WHERE ToAddress = ? COLLATE UNICODE_NOCASE ORDER BY ArrivalTime, rowid"),
        {ownerAddress}));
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
    const MatchFunction match(db, criteria);
    return db.query(QStringLiteral(
        "SELECT ToAddress AS Owner, * FROM Messages "
        "WHERE dw_matches(CallerANI, FromAddress, FromDisplayName, Subject, ArrivalTime) "
        "ORDER BY ToAddress COLLATE UNICODE_NOCASE, ArrivalTime, rowid"));
}

} // namespace dw
