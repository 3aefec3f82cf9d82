#include "store/MessageSearch.h"

#include "platform/SqliteDb.h"
#include "platform/TextFolding.h"

#include <QDate>
#include <QTimeZone>

#include <sqlite3.h>

#include <cstring>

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

// dw_search(Fields): the text parts of the rule.
void search(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* n = static_cast<const Needles*>(sqlite3_user_data(context));
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const char* const end = text + sqlite3_value_bytes(argv[0]);
    Field f[FieldCount];
    for (Field& field : f) {
        const auto* separator = static_cast<const char*>(memchr(text, 31, size_t(end - text)));
        field = {text, size_t((separator ? separator : end) - text)};
        text = separator ? separator + 1 : end;
    }
    const Field &caller = f[0], &digits = f[1], &address = f[2], &name = f[3], &subject = f[4];
    const bool matches =
        (n->caller.isEmpty() || callerMatches(caller, digits, n->caller, n->callerDigits)) &&
        (n->from.isEmpty() || address.contains(n->from) || name.contains(n->from)) && subject.contains(n->subject) &&
        (n->any.isEmpty() || callerMatches(caller, digits, n->any, n->anyDigits) || address.contains(n->any) ||
         name.contains(n->any) || subject.contains(n->any));
    sqlite3_result_int(context, matches ? 1 : 0);
}

// A "yyyy-MM-dd" day's first second as the search table counts arrival times (stored local times
// read as if they were UTC).
qint64 dayStart(const QString& day)
{
    return QDate::fromString(day, Qt::ISODate).startOfDay(QTimeZone::utc()).toSecsSinceEpoch();
}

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

std::vector<qint64> searchMessageIds(SqliteDb& db, const MessageCriteria& criteria, const QString& ownerAddress)
{
    const FoldedCriteria folded(criteria);
    const Needles needles(folded);
    QStringList conditions;
    QVariantList values;
    if (!ownerAddress.isNull()) {
        conditions << QStringLiteral("MessageSearch.OwnerId = ") + OwnerIdOf;
        values << foldCase(ownerAddress);
    }
    if (!folded.since.isEmpty()) {
        conditions << QStringLiteral("Arrival >= ?");
        values << dayStart(folded.since);
    }
    if (!folded.until.isEmpty()) {
        conditions << QStringLiteral("Arrival < ?");
        values << dayStart(folded.until) + 86400;
    }
    if (!needles.textless())
        conditions << QStringLiteral("dw_search(Fields)");
    if (conditions.isEmpty())
        conditions << QStringLiteral("1");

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
                                      conditions.join(QLatin1String(" AND ")) +
                                      QStringLiteral(" ORDER BY MessageOwners.OwnerKey, Arrival, MessageRowId"));
    return ids(rows, values);
}

} // namespace dw
