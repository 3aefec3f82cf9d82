/*
 * Finds where a subscriber's mailbox lives and whether that mailbox can still take mail, logging
 * every finding instead of raising it. GetQuotasForUsersMailbox joins the subscriber, mailbox and
 * store-map views to get the mailbox id and mail database name, and bIsMailboxOverReceiveQuota
 * then uses both to read the mailbox's byte size and receive limit. The database name is written
 * into the second statement's text, so it must pass isPlainIdentifier first. Field conversions
 * throw Failure, which each procedure hands to a logger; the quota check answers "full" whenever
 * it cannot tell.
 */
#include "restore/QuotaChecks.h"

#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "platform/RecordSet.h"
#include "remote/RemoteDB.h"
#include "support/Log.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace dw {

namespace {

const QString QuotaError = QStringLiteral("(error) in bIsMailboxOverReceiveQuota on modSonaraMessages:");
const QString LookupError = QStringLiteral("(error) in GetQuotasForUsersMailbox on modSonaraMessages:");

// Sizes at or above this count as full even without a receive limit.
constexpr qint32 UnlimitedMaximum = 2147483000;

// A field value as a signed 32-bit number; Null, text that is no number and values out of range fail
// as the reports have always named them. Fractions round half to even.
qint32 toInt32(const QVariant& value)
{
    // Null is refused before any conversion, so an empty database field never reads as 0.
    if (value.isNull())
        throw Failure(ErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    bool ok = false;
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        number = double(value.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = double(value.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble();
        break;
    default:
        // Any other type, text included, is parsed as a number after trimming; "  42 " gives 42,
        // "abc" gives Type mismatch.
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw Failure(ErrTypeMismatch, QStringLiteral("Type mismatch"));
    }
    number = std::nearbyint(number); // the default rounding mode is half to even
    // The range test comes after rounding, so 2147483647.4 rounds to 2147483647 and passes, while
    // 3000000000 gives Overflow.
    if (!std::isfinite(number) || number < double(std::numeric_limits<qint32>::min()) || number > double(std::numeric_limits<qint32>::max()))
        throw Failure(ErrOverflow, QStringLiteral("Overflow"));
    return qint32(number);
}

QString toText(const QVariant& value)
{
    if (value.isNull())
        throw Failure(ErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    return value.toString();
}

// The mail database name is placed into the statement as a name (it cannot be a parameter), so only a
// plain identifier is accepted.
bool isPlainIdentifier(const QString& name)
{
    // The pattern is anchored and needs at least one character, so an empty name, as a failed
    // lookup leaves it, is refused as well.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(name).hasMatch();
}

} // namespace

void GetQuotasForUsersMailbox(AppContext& ctx, const QString& subscriberObjectId, QString& mailDatabaseName,
                              QString& mailboxId)
{
    // Cleared first, so a caller sees empty outputs on every path that does not finish the lookup.
    mailDatabaseName.clear();
    mailboxId.clear();
    RecordSet rs;
    QString errorText;
    const QString statement = QStringLiteral(
        "Select vw_Subscriber.ObjectID, vw_Mailbox.MailboxID, vw_Mailbox.MailboxStoreObjectId , "
        "vw_mailboxstoremap.maildatabase from vw_Subscriber, vw_Mailbox, vw_MailboxStoreMap WHERE "
        "vw_Mailbox.UserObjectID=vw_Subscriber.OBjectId AND "
        "vw_MailboxStoreMap.objectId=vw_mailbox.mailboxstoreobjectid AND vw_Subscriber.objectid=?");
    // The subscriber id is bound as a parameter, never written into the statement.
    if (!bOpenRecordset(ctx, &rs, statement, errorText, {subscriberObjectId})) {
        ctx.log->WriteLogLine(QStringLiteral("(error) could not resolve Maildatabase name from MailstoreMap for this "
                                             "subscriber - skipping any mail database count output:")
                              + errorText);
        return;
    }
    const auto logFailure = [&](const Failure& f) { ctx.log->WriteLogLine(LookupError + f.description()); };
    rs.moveFirst();
    // Each field is read in its own runStep with logFailure as its handler, so the mailbox id and
    // the database name are taken independently.
    runStep([&] { mailboxId = toText(rs.value(QStringLiteral("MailboxID"))); }, logFailure);
    runStep([&] { mailDatabaseName = toText(rs.value(QStringLiteral("MailDatabase"))); }, logFailure);
    ctx.log->WriteLogLine(QStringLiteral("[debug] mailbox Id fetch.  SubscriberObjectId=") + printable(subscriberObjectId)
                          + QStringLiteral(", MailstoreName=") + printable(mailDatabaseName)
                          + QStringLiteral(", MailboxId=") + printable(mailboxId));
}

bool bIsMailboxOverReceiveQuota(AppContext& ctx, const QString& mailboxId, const QString& mailDatabaseName)
{
    // Refusing the name before it reaches the statement text makes an unusable name count as a
    // full mailbox.
    if (!isPlainIdentifier(mailDatabaseName)) {
        ctx.log->WriteLogLine(QuotaError + QStringLiteral("mail database name is not a plain identifier: \"")
                              + printable(mailDatabaseName) + QLatin1Char('"'));
        return true;
    }
    RecordSet rs;
    QString errorText;
    const QString statement =
        QStringLiteral("SELECT bytesize, receive FROM ") + mailDatabaseName + QStringLiteral(":vw_mailbox WHERE MailboxObjectID=?");
    if (!bOpenRecordset(ctx, &rs, statement, errorText, {mailboxId})) {
        ctx.log->WriteLogLine(QuotaError + errorText);
        return true;
    }
    const auto logFailure = [&](const Failure& f) { ctx.log->WriteLogLine(QuotaError + f.description()); };
    qint32 size = 0;
    qint32 limit = 0;
    rs.moveFirst();
    // If a conversion throws, the field keeps 0. With both at 0, size < limit is false and the
    // mailbox is reported full.
    runStep([&] { size = toInt32(rs.value(QStringLiteral("bytesize"))); }, logFailure);
    runStep([&] { limit = toInt32(rs.value(QStringLiteral("receive"))); }, logFailure);
    ctx.log->WriteLogLine(QStringLiteral("[debug] mailbox size check.  Current Bytes=") + QString::number(size)
                          + QStringLiteral(", rec limit=") + QString::number(limit));

    const QString full = QStringLiteral("    **Mailbox receive limit check indicates mailbox is full.  Current size in bytes=")
                       + QString::number(size);
    // A negative limit means no limit, but only below UnlimitedMaximum: limit -1 with size 1000 is
    // not full, while size 2147483000 is.
    if (limit < 0) {
        if (size < UnlimitedMaximum)
            return false;
        ctx.log->WriteLogLine(full + QStringLiteral(", recieve limit set to unlimited (2,147,483,000 bytes max)"));
        return true;
    }
    // The size is compared against the limit. At exactly the limit the mailbox counts as full:
    // size 500 with limit 500 returns true.
    if (size < limit)
        return false;
    ctx.log->WriteLogLine(full + QStringLiteral(", recieve limit in bytes=") + QString::number(limit));
    return true;
}

} // namespace dw
