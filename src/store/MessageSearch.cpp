/*
 * Searches the store's searched fields in two ways. searchMessageIds registers dw_search on the
 * connection for the length of one query, pointing it at a MessageMatcher, and lets SQL filter the
 * MessageSearch rows by arrival range and text. OwnerSearchFields reads one owner's rows once into
 * a single byte buffer and runs the same matcher over it in memory at each call. Both bound
 * arrival times with ArrivalRange, and the owner is found through the OwnerIdOf subquery, bound to
 * the folded address.
 */
#include "store/MessageSearch.h"

#include "platform/SqliteDb.h"
#include "platform/TextFolding.h"
#include "store/StoredMessage.h"

#include <QDate>
#include <QTimeZone>

#include <sqlite3.h>

#include <limits>

namespace dw {

namespace {

// dw_search(Fields), for a search in SQL.
void search(sqlite3_context* context, int, sqlite3_value** argv)
{
    // The matcher is the one registered in searchMessageIds and lives only while that search runs.
    const auto* matcher = static_cast<const MessageMatcher*>(sqlite3_user_data(context));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The byte count is passed along, so the text needs no terminator; it is asked for after the
    // text, so it counts the UTF-8 form.
    sqlite3_result_int(context, matcher->fieldsMatch(text, size_t(sqlite3_value_bytes(argv[0]))) ? 1 : 0);
}

// A "yyyy-MM-dd" day's first second as the search table counts arrival times (stored local times
// read as if they were UTC).
qint64 dayStart(const QString& day)
{
    // A day N days after the epoch gives N * 86400.
    return QDate::fromString(day, Qt::ISODate).startOfDay(QTimeZone::utc()).toSecsSinceEpoch();
}

// The arrival times (search table seconds) the criteria's days take in: [first, last).
struct ArrivalRange {
    // An empty since or until leaves that side open; until adds one day so the whole of its day
    // counts, from its first second up to 86399 seconds later.
    explicit ArrivalRange(const MessageMatcher& m)
        : first(m.since().isEmpty() ? std::numeric_limits<qint64>::min() : dayStart(m.since())),
          last(m.until().isEmpty() ? std::numeric_limits<qint64>::max() : dayStart(m.until()) + 86400)
    {
    }
    bool contains(qint64 arrival) const { return arrival >= first && arrival < last; }

    qint64 first;
    qint64 last;
};

// An unknown owner gives NULL, which equals no OwnerId, so the queries return no rows.
const QString OwnerIdOf = QStringLiteral("(SELECT OwnerId FROM MessageOwners WHERE OwnerKey = ?)");

std::vector<qint64> ids(SqliteStatement& rows, const QVariantList& values)
{
    std::vector<qint64> found;
    // Collects column 0 of each row, in the statement's order.
    for (bool more = rows.first(values); more; more = rows.next())
        found.push_back(rows.integer(0));
    return found;
}

} // namespace

std::vector<qint64> ownerMessageIds(SqliteDb& db, const QString& ownerAddress)
{
    SqliteStatement rows = db.prepare(
        QStringLiteral("SELECT MessageRowId FROM MessageSearch WHERE OwnerId = ") + OwnerIdOf + QStringLiteral(" ORDER BY MessageRowId"));
    return ids(rows, {foldCase(ownerAddress)});
}

QString ownerMessagesQuery(const QString& orderBy)
{
    return QStringLiteral("SELECT %1 FROM MessageSearch JOIN Messages ON Messages.rowid = MessageSearch.MessageRowId "
                          "WHERE MessageSearch.OwnerId = ").arg(messageColumnList(QStringLiteral("Messages")))
        + OwnerIdOf + QStringLiteral(" ORDER BY ") + orderBy;
}

std::vector<qint64> searchMessageIds(SqliteDb& db, const MessageCriteria& criteria)
{
    const MessageMatcher matcher(criteria);
    const ArrivalRange arrival(matcher);
    QString conditions = QStringLiteral("Arrival >= ? AND Arrival < ?");
    // Without text only the arrival range filters, and dw_search is never called.
    if (matcher.hasText())
        conditions += QStringLiteral(" AND dw_search(Fields)");

    // The test lives on this connection only while this search runs.
    if (sqlite3_create_function_v2(db.handle(), "dw_search", 1, SQLITE_UTF8, const_cast<MessageMatcher*>(&matcher), search,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        db.fail(sqlite3_errcode(db.handle()));
    // The destructor drops dw_search even when prepare or reading throws, so the connection keeps
    // no function pointing at this matcher after it is gone.
    struct Unregister {
        sqlite3* db;
        ~Unregister() { sqlite3_create_function_v2(db, "dw_search", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr); }
    } unregister{db.handle()};
    // Owner by owner in the order of their addresses, each owner's messages in the table's order.
    SqliteStatement rows = db.prepare(QStringLiteral("SELECT MessageRowId FROM MessageOwners JOIN MessageSearch "
                                                     "ON MessageSearch.OwnerId = MessageOwners.OwnerId WHERE ") +
                                      conditions + QStringLiteral(" ORDER BY MessageOwners.OwnerKey, Arrival, MessageRowId"));
    // The range's bounds fill the two placeholders of the arrival condition.
    return ids(rows, {arrival.first, arrival.last});
}

OwnerSearchFields::OwnerSearchFields(SqliteDb& db, const QString& ownerAddress)
{
    SqliteStatement rows = db.prepare(QStringLiteral("SELECT MessageRowId, Arrival, Fields FROM MessageSearch WHERE OwnerId = ") +
                                      OwnerIdOf + QStringLiteral(" ORDER BY Arrival, MessageRowId"));
    // Starting capacities of 4096 messages at 64 bytes each; both grow as needed.
    m_messages.reserve(4096);
    m_fields.reserve(4096 * 64);
    for (bool more = rows.first({foldCase(ownerAddress)}); more; more = rows.next()) {
        m_fields += rows.utf8(2);
        // end is taken after the append, so a message's fields run from the previous message's end
        // to its own.
        m_messages.push_back({rows.integer(0), rows.integer(1), qsizetype(m_fields.size())});
    }
}

std::vector<qint64> OwnerSearchFields::matching(const MessageCriteria& criteria) const
{
    const MessageMatcher matcher(criteria);
    const ArrivalRange arrival(matcher);
    std::vector<qint64> found;
    // start is the end of the message before, 0 for the first.
    qsizetype start = 0;
    for (const Message& m : m_messages) {
        // The arrival test comes first, so the text is matched only for messages in range.
        if (arrival.contains(m.arrival) && matcher.fieldsMatch(m_fields.constData() + start, size_t(m.end - start)))
            found.push_back(m.rowId);
        start = m.end;
    }
    return found;
}

} // namespace dw
