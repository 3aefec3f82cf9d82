#include "store/MessageSearch.h"

#include "platform/SqliteDb.h"
#include "platform/TextFolding.h"

#include <QDate>
#include <QTimeZone>

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace dw {

namespace {

// FoldedCriteria's text parts as UTF-8, the form in which the store holds the folded fields.
struct Needles {
    explicit Needles(const FoldedCriteria& c)
        : caller(c.caller.toUtf8()), callerDigits(c.callerDigits.toUtf8()), from(c.from.toUtf8()),
          subject(c.subject.toUtf8()), any(c.any.toUtf8()), anyDigits(c.anyDigits.toUtf8())
    {
    }
    bool textless() const
    {
        return caller.isEmpty() && from.isEmpty() && subject.isEmpty() && any.isEmpty();
    }

    QByteArray caller, callerDigits, from, subject, any, anyDigits;
};

// One folded field of a message, a part of the search table's Fields text.
struct Field {
    const char* text = nullptr;
    size_t size = 0;

    bool contains(const QByteArray& part) const
    {
        return part.isEmpty() || memmem(text, size, part.constData(), size_t(part.size())) != nullptr;
    }
};

constexpr int FieldCount = 5; // caller, its digits, sender address, sender name, subject

bool callerMatches(const Field& caller, const Field& digits, const QByteArray& wanted, const QByteArray& wantedDigits)
{
    return (!wantedDigits.isEmpty() && digits.contains(wantedDigits)) || caller.contains(wanted);
}

// The text parts of the rule on a message's Fields text.
bool fieldsMatch(const Needles& n, const char* text, size_t size)
{
    // Most messages hold nothing of what is looked for: one look at the whole text turns them away.
    const Field whole{text, size};
    const auto somewhere = [&](const QByteArray& wanted, const QByteArray& wantedDigits) {
        return wanted.isEmpty() || whole.contains(wanted) || (!wantedDigits.isEmpty() && whole.contains(wantedDigits));
    };
    if (!somewhere(n.caller, n.callerDigits) || !somewhere(n.from, {}) || !somewhere(n.subject, {}) ||
        !somewhere(n.any, n.anyDigits))
        return false;
    const char* const end = text + size;
    Field f[FieldCount];
    for (Field& field : f) {
        const auto* separator = static_cast<const char*>(memchr(text, 31, size_t(end - text)));
        field = {text, size_t((separator ? separator : end) - text)};
        text = separator ? separator + 1 : end;
    }
    const Field &caller = f[0], &digits = f[1], &address = f[2], &name = f[3], &subject = f[4];
    return (n.caller.isEmpty() || callerMatches(caller, digits, n.caller, n.callerDigits)) &&
           (n.from.isEmpty() || address.contains(n.from) || name.contains(n.from)) && subject.contains(n.subject) &&
           (n.any.isEmpty() || callerMatches(caller, digits, n.any, n.anyDigits) || address.contains(n.any) ||
            name.contains(n.any) || subject.contains(n.any));
}

// dw_search(Fields), for a search in SQL.
void search(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* needles = static_cast<const Needles*>(sqlite3_user_data(context));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_int(context, fieldsMatch(*needles, text, size_t(sqlite3_value_bytes(argv[0]))) ? 1 : 0);
}

// A "yyyy-MM-dd" day's first second as the search table counts arrival times (stored local times
// read as if they were UTC).
qint64 dayStart(const QString& day)
{
    return QDate::fromString(day, Qt::ISODate).startOfDay(QTimeZone::utc()).toSecsSinceEpoch();
}

// The arrival times (search table seconds) the criteria's days take in: [first, last).
struct ArrivalRange {
    explicit ArrivalRange(const FoldedCriteria& c)
        : first(c.since.isEmpty() ? std::numeric_limits<qint64>::min() : dayStart(c.since)),
          last(c.until.isEmpty() ? std::numeric_limits<qint64>::max() : dayStart(c.until) + 86400)
    {
    }
    bool contains(qint64 arrival) const { return arrival >= first && arrival < last; }

    qint64 first;
    qint64 last;
};

const QString OwnerIdOf = QStringLiteral("(SELECT OwnerId FROM MessageOwners WHERE OwnerKey = ?)");

std::vector<qint64> ids(SqliteStatement& rows, const QVariantList& values)
{
    std::vector<qint64> found;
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

std::vector<qint64> searchMessageIds(SqliteDb& db, const MessageCriteria& criteria)
{
    const FoldedCriteria folded(criteria);
    const Needles needles(folded);
    const ArrivalRange arrival(folded);
    QString conditions = QStringLiteral("Arrival >= ? AND Arrival < ?");
    if (!needles.textless())
        conditions += QStringLiteral(" AND dw_search(Fields)");

    // The test lives on this connection only while this search runs.
    if (sqlite3_create_function_v2(db.handle(), "dw_search", 1, SQLITE_UTF8, const_cast<Needles*>(&needles), search,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        db.fail(sqlite3_errcode(db.handle()));
    struct Unregister {
        sqlite3* db;
        ~Unregister() { sqlite3_create_function_v2(db, "dw_search", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr); }
    } unregister{db.handle()};
    // Owner by owner in the order of their addresses, each owner's messages in the table's order.
    SqliteStatement rows = db.prepare(QStringLiteral("SELECT MessageRowId FROM MessageOwners JOIN MessageSearch "
                                                     "ON MessageSearch.OwnerId = MessageOwners.OwnerId WHERE ") +
                                      conditions + QStringLiteral(" ORDER BY MessageOwners.OwnerKey, Arrival, MessageRowId"));
    return ids(rows, {arrival.first, arrival.last});
}

OwnerSearchFields::OwnerSearchFields(SqliteDb& db, const QString& ownerAddress)
{
    SqliteStatement rows = db.prepare(QStringLiteral("SELECT MessageRowId, Arrival, Fields FROM MessageSearch WHERE OwnerId = ") +
                                      OwnerIdOf);
    m_messages.reserve(4096);
    m_fields.reserve(4096 * 64);
    for (bool more = rows.first({foldCase(ownerAddress)}); more; more = rows.next()) {
        m_fields += rows.utf8(2);
        m_messages.push_back({rows.integer(0), rows.integer(1), qsizetype(m_fields.size())});
    }
}

std::vector<qint64> OwnerSearchFields::matching(const MessageCriteria& criteria) const
{
    const FoldedCriteria folded(criteria);
    const Needles needles(folded);
    const ArrivalRange arrival(folded);
    std::vector<qint64> found;
    qsizetype start = 0;
    for (const Message& m : m_messages) {
        if (arrival.contains(m.arrival) && fieldsMatch(needles, m_fields.constData() + start, size_t(m.end - start)))
            found.push_back(m.rowId);
        start = m.end;
    }
    return found;
}

} // namespace dw
