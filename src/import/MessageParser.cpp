/*
 * Turns one message's header block into a StoredMessage row and writes it, with the recipient as
 * owner, to the store. messageRow reads the headers either by a direct field split (HeaderFields)
 * or by the MIME parser (EmailMessage), and falls back to the MIME parser when the direct load
 * fails. rowOf reads both through the same header calls, so one template serves both. ParseAddress
 * splits the To value, and StoreMessageRow adds the owner before the message and counts it.
 */
#include "import/MessageParser.h"

#include "components/EmailMessage.h"
#include "components/HeaderFields.h"
#include "import/TimeFunctions.h"

namespace dw {

namespace {

bool equalsIgnoringCase(const QString& value, const char* expected)
{
    return value.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// A status header wins; without one, "ckx-imap-seen" set to "NO" marks the message read.
template <typename Headers>
bool readFlag(const Headers& message)
{
    const QString status = message.header("X-VelvoxSonara-Status");
    if (equalsIgnoringCase(status, "new"))
        return false;
    // Any status other than "new" (case ignored), such as "read", counts as read; only an empty
    // status falls through to the imap header.
    if (!status.isEmpty())
        return true;
    return equalsIgnoringCase(message.header("ckx-imap-seen"), "NO");
}

// Works with any type offering header, rawHeader, fromAddress, fromName, dateUtc and subject. It
// gives none before filling the row when the object id is shorter than 10 characters or the To
// value yields no address.
template <typename Headers>
std::optional<StoredMessage> rowOf(const Headers& message, const QTimeZone& zone)
{
    const QString objectId = message.header("x-VelvoxSonara-DbMessageId");
    if (objectId.size() < 10)
        return std::nullopt;
    StoredMessage row;
    // The raw To value: its quotes mark the display name.
    ParseAddress(message.rawHeader("TO"), row.ToAlias, row.ToDisplayName, row.ToAddress);
    if (row.ToAddress.isEmpty())
        return std::nullopt;
    row.MessageObjectID = objectId;
    row.FromAddress = message.fromAddress();
    row.FromDisplayName = message.fromName();
    // Dates are cut to whole seconds and moved into zone; unreadable or out-of-range dates become
    // 1601-01-01 (UtcDateToLocal).
    row.ArrivalTime = UtcDateToLocal(message.dateUtc(), zone);
    row.MessageID = message.header("Message-Id");
    row.CallerANI = message.header("X-VelvoxSonara-CallerAni");
    row.Subject = message.subject();
    row.Read = readFlag(message);
    // Each flag is set only on an exact match with letter case ignored: "high" sets
    // PriorityUrgent, "Highest" does not.
    row.PriorityUrgent = equalsIgnoringCase(message.header("Importance"), "High");
    row.SensitivityPrivate = equalsIgnoringCase(message.header("Sensitivity"), "Private");
    row.IsSecure = equalsIgnoringCase(message.header("X-VelvoxSonara-Secure"), "1");
    return row;
}

} // namespace

std::optional<StoredMessage> messageRow(QByteArrayView text, const QTimeZone& zone, HeaderReading reading)
{
    // Texts under 10 bytes are not parsed at all.
    if (text.size() < 10)
        return std::nullopt;
    if (reading == HeaderReading::Direct) {
        HeaderFields fields;
        // A direct load that succeeds returns here even when it yields no row; only a failed load
        // makes the MIME parser read the same text below.
        if (fields.load(text))
            return rowOf(fields, zone);
    }
    EmailMessage message;
    message.loadHeaders(text);
    return rowOf(message, zone);
}

void ParseAddress(const QString& value, QString& alias, QString& displayName, QString& address)
{
    alias.clear();
    displayName.clear();
    address.clear();
    // Values under 5 characters leave all three empty.
    if (value.size() < 5)
        return;
    const qsizetype nameEnd = value.indexOf(QLatin1String("\" <"));
    if (nameEnd >= 0) {
        const qsizetype start = nameEnd + 3;
        const qsizetype close = value.indexOf(QLatin1Char('>'), start);
        if (close >= 0)
            address = value.mid(start, close - start);
    } else {
        if (!value.contains(QLatin1Char('@')))
            return;
        address = value;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return;
    // The alias is the part before the first '@', ann in the example.
    alias = address.left(at);
    // The value is expected to start with the quote that opens the name.
    const qsizetype secondQuote = value.indexOf(QLatin1Char('"'), 1);
    // Below 2 means no quote after the first character or an empty name; a bare address therefore
    // has no display name. In the example the quote after Lee gives the display name Ann Lee.
    if (secondQuote < 2)
        return;
    displayName = value.mid(1, secondQuote - 1);
}

void FindOrAddUser(MessageStoreWriter& store, const QString& smtpAddress, const QString& alias,
                   const QString& displayName)
{
    // hasUser decides what counts as a duplicate, so the first alias and display name seen for an
    // address are kept.
    if (!store.hasUser(smtpAddress))
        store.addUser(alias, smtpAddress, displayName);
}

void StoreMessageRow(ImportTarget& target, const StoredMessage& row)
{
    // The owner is saved before the message.
    FindOrAddUser(target.store, row.ToAddress, row.ToAlias, row.ToDisplayName);
    target.store.addMessage(row);
    target.TotalMessages += 1;
}

void ParseMessageRecord(ImportTarget& target, QByteArrayView text)
{
    // Texts that make no row are dropped without being counted.
    if (const std::optional<StoredMessage> row = messageRow(text, target.zone))
        StoreMessageRow(target, *row);
}

} // namespace dw
