#pragma once
// Body-part dumps for tests: records in the server's escaped form, each carrying one message.

#include <QByteArray>
#include <QList>

namespace dw::test {

struct FixtureMessage {
    QByteArray objectId;
    QByteArray to;       // the To value as written
    QByteArray subject;
    QByteArray date = "Mon, 12 Jan 2026 10:00:00 +0000";
};

// The message as the server stores it: headers, a text part and a WAV attachment, CR LF line ends.
QByteArray messageText(const FixtureMessage& message);

// One dump line: eleven short fields, the escaped message, one more field, the line feed.
QByteArray dumpRecord(const QByteArray& messageText);

// The records of the messages, one per line.
QByteArray dumpOf(const QList<FixtureMessage>& messages);

// Three messages to two owners, one of them written in two letter cases (Ann: First, Third; Bob: Second).
QByteArray threeMessagesOfTwoOwners();

} // namespace dw::test
