#pragma once
// One message text from the dump becomes one Messages row of the store, its owner (the recipient) one
// Users row per address.

#include "store/MessageStore.h"

#include <QByteArrayView>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace dw {

// Where the import writes, and the zone its dates are shown in.
struct ImportTarget {
    MessageStoreWriter& store;
    QTimeZone zone;
    double& TotalMessages;
};

// Stores the message unless its object id has fewer than 10 characters or its To header holds no
// address; adds 1 to TotalMessages for each stored message. Store failures propagate (Failure).
void ParseMessageRecord(ImportTarget& target, QByteArrayView text);
// The storing part of it, for a row messageRow made.
void StoreMessageRow(ImportTarget& target, const StoredMessage& row);

// How a message's header block is read: split into fields directly (HeaderFields), or by the MIME
// parser (EmailMessage), which reads every block the direct reading leaves to it. Both give the same rows.
enum class HeaderReading { Direct, MimeParser };

// The row ParseMessageRecord stores for the text, dates in zone; none when the message is not stored.
std::optional<StoredMessage> messageRow(QByteArrayView text, const QTimeZone& zone,
                                        HeaderReading reading = HeaderReading::Direct);

// Splits a To value of the form "Name" <alias@domain> (or a bare address) into its parts; all three
// are "" when nothing can be taken from it.
void ParseAddress(const QString& value, QString& alias, QString& displayName, QString& address);

// Adds the owner unless one with the same address (letter case ignored) is there already.
void FindOrAddUser(MessageStoreWriter& store, const QString& smtpAddress, const QString& alias,
                   const QString& displayName);

} // namespace dw
