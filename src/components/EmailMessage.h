#pragma once
// Our e-mail object for reading stored messages: parses a message's header block from memory (the
// body is never needed to list a message) and answers header values, sender, subject and date.

#include "components/GMimeLibrary.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

typedef struct _GMimeMessage GMimeMessage;

namespace dw {

class EmailMessage {
public:
    EmailMessage();
    ~EmailMessage();
    EmailMessage(const EmailMessage&) = delete;
    EmailMessage& operator=(const EmailMessage&) = delete;

    // Parses the header block of text (everything before the first empty line; the whole text when
    // there is none), as parserInput gives it. False when no message could be made of it; the getters
    // then answer "". Base64 encoded words without their padding are read whole.
    bool loadHeaders(QByteArrayView text);

    // A header's value by name (letter case ignored; the first of repeated headers): unfolded,
    // encoded words decoded, surrounding whitespace removed. "" when absent.
    QString header(const char* name) const;
    // The same value as written: quotes and encoded words kept, unfolded, surrounding whitespace
    // removed. 8-bit bytes are read as UTF-8, or as windows-1252 when they are not UTF-8.
    QString rawHeader(const char* name) const;

    // The first mailbox of the first From header; a name before an empty address ("<>") is kept.
    QString fromAddress() const;
    QString fromName() const;
    QString subject() const;
    // The Date header in UTC (see parseMailDate); invalid when missing or unreadable.
    QDateTime dateUtc() const;

private:
    GObjectPtr<GMimeMessage> m_message;
    QString m_fromAddress;
    QString m_fromName;
};

// The header block of a message text: up to (not including) the first empty line.
QByteArrayView headerBlock(QByteArrayView text);

// Longest header field handed to the parser, continuation lines included. A real field holds a few
// hundred bytes at most (a subject of 255 encoded characters fits); the parser's time grows with the
// square of an address list's length, so a hostile 100 KB From line would cost seconds, and even a
// 4 KB list ten times an ordinary message.
constexpr qsizetype MaxHeaderFieldBytes = 1024;

// What the parser reads of a header block: every field cut to MaxHeaderFieldBytes, NUL bytes left
// out (a parser reading C strings would end the value there), the closing empty line added.
QByteArray parserInput(QByteArrayView block);

// 8-bit text as UTF-8 when it is valid UTF-8, otherwise as windows-1252.
QString decodeHeaderBytes(QByteArrayView bytes);

// Many mailers leave the padding off base64 encoded words ("=?UTF-8?B?SsO8cmdlbg?="); the decoder
// then drops the last character. Pads them in place, as the parser is given them.
void padEncodedWords(QByteArray& block);

// A header field's value as header() gives it, from its raw value (folded lines and all).
QString decodedHeaderValue(const QByteArray& raw);

// The first mailbox of a From value (unfolded, as written): its name and address. A name before an
// empty address ("<>") is kept.
void parseSender(const QByteArray& from, QString& name, QString& address);

} // namespace dw
