/*
 * Each test builds record texts, feeds them one at a time through ParseMessageRecord into a fresh
 * store made by StartNewMessageFile, then reads the Messages and Users rows back to check what the
 * parser stored. message() builds a minimal record that the parser accepts, import() does the
 * store setup, writing and readback, and column() turns one column of a record set into strings so
 * whole lists can be compared at once. ParseAddress and UtcDateToLocal are also called directly,
 * without a store. Every local time here is converted in the Europe/Berlin zone.
 */
#include "components/EmailMessage.h"
#include "import/MessageParser.h"
#include "import/TimeFunctions.h"

#include "TestContext.h"

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

namespace {

// Berlin is used because its daylight-saving changes give known shifts: one hour ahead of UTC in
// winter and two in summer, which the date tests below rely on.
const QTimeZone Berlin("Europe/Berlin");

// A message text with the usual headers; extra headers replace or add to them.
QByteArray message(const QByteArray& extraHeaders, const QByteArray& to = "\"Ann Owner\" <ann@corp.example>",
                   const QByteArray& objectId = "0123456789ABCDEF")
{
    // The object id header and the TO header always come first and cannot be removed; extraHeaders
    // is spliced in after them and must end each of its lines in CRLF itself. A fixed
    // Content-Type, the blank line that ends the header block and a one-line body close the text.
    QByteArray text = "x-VelvoxSonara-DbMessageId: " + objectId + "\r\nTO: " + to + "\r\n" + extraHeaders;
    return text + "Content-Type: text/plain\r\n\r\nbody\r\n";
}

// total is the count of stored messages that the import target updates; messages and users hold
// the rows read back after writing has finished.
struct Imported {
    double total = 0;
    RecordSet messages;
    RecordSet users;
};

// Each call makes its own TestContext and so its own empty store. The writer lives in an inner
// scope so it is destroyed before SqliteDb opens the store to read the rows it wrote.
Imported import(const QList<QByteArray>& texts)
{
    TestContext t;
    QStringList problems;
    EXPECT_TRUE(StartNewMessageFile(t.ctx, "parser.tar", problems));
    Imported result;
    {
        MessageStoreWriter store(t.ctx.MessageStoreConnectString);
        // result.total is handed to the target and is read by the tests afterwards as the number
        // of messages stored.
        ImportTarget target{store, Berlin, result.total};
        for (const QByteArray& text : texts)
            ParseMessageRecord(target, text);
    }
    SqliteDb db(t.ctx.MessageStoreConnectString);
    result.messages = db.query("SELECT * FROM Messages ORDER BY rowid");
    result.users = db.query("SELECT Alias, DisplayName, SMTPAddress FROM Users ORDER BY rowid");
    return result;
}

// Walks the set from its first row; the moveFirst result and eof both guard an empty set.
// Date-times are formatted to whole seconds so they compare as text; every other value uses
// toString. The cursor is left at the end, so calling this again on the same set starts over from
// moveFirst.
QStringList column(RecordSet& rs, const char* name)
{
    QStringList values;
    for (bool more = rs.moveFirst(); more && !rs.eof(); rs.moveNext())
    {
        const QVariant value = rs.value(name);
        values.append(value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString("yyyy-MM-dd HH:mm:ss")
                                                             : value.toString());
    }
    return values;
}

} // namespace

// Only a quoted display name before an angle address is split into name and address; the alias is
// the part of the address before the at sign, as "Carl <carl" shows for an unquoted name.
TEST(ParseAddress, Forms)
{
    struct Case {
        const char* value;
        const char* alias;
        const char* displayName;
        const char* address;
    } cases[] = {
        {"\"Ann Owner\" <ann@corp.example>", "ann", "Ann Owner", "ann@corp.example"},
        {"bob@corp.example", "bob", "", "bob@corp.example"},
        {"\"\" <eve@corp.example>", "eve", "", "eve@corp.example"},
        {"\"O'Neil, Pat\" <pat.o'neil@corp.example>", "pat.o'neil", "O'Neil, Pat", "pat.o'neil@corp.example"},
        // A name without quotes: the whole value is the address.
        {"Carl <carl@corp.example>", "Carl <carl", "", "Carl <carl@corp.example>"},
        {"\"No Close\" <nc@corp.example", "", "", ""},
        {"\"No At\" <nobody>", "", "", "nobody"},
        {"nobody-here", "", "", ""},
        {"a@b", "", "", ""}, // fewer than 5 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The outputs start as "x" so a case expecting an empty string proves ParseAddress clears
        // them rather than leaving them alone.
        QString alias = "x", displayName = "x", address = "x";
        ParseAddress(QString::fromUtf8(c.value), alias, displayName, address);
        EXPECT_EQ(alias, QString::fromUtf8(c.alias));
        EXPECT_EQ(displayName, QString::fromUtf8(c.displayName));
        EXPECT_EQ(address, QString::fromUtf8(c.address));
    }
}

TEST(ParseMessageRecord, ReadAndPriorityFlags)
{
    struct Case {
        const char* headers;
        bool read, urgent, isPrivate, secure;
    } cases[] = {
        {"", false, false, false, false},
        {"X-VelvoxSonara-Status: NEW\r\nckx-imap-seen: NO\r\n", false, false, false, false},
        {"X-VelvoxSonara-Status: read\r\n", true, false, false, false},
        {"X-VelvoxSonara-Status: saved\r\n", true, false, false, false},
        {"ckx-imap-seen: no\r\n", true, false, false, false},
        {"ckx-imap-seen: yes\r\n", false, false, false, false},
        {"Importance: high\r\nSensitivity: PRIVATE\r\nX-VelvoxSonara-Secure: 1\r\n", false, true, true, true},
        {"Importance: Normal\r\nSensitivity: Personal\r\nX-VelvoxSonara-Secure: 0\r\n", false, false, false, false},
        {"importance: High\r\n", false, true, false, false}, // names in any letter case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        // Each case imports a single message into a fresh store, so the first row is that message.
        Imported result = import({message(c.headers)});
        ASSERT_EQ(result.messages.recordCount(), 1);
        result.messages.moveFirst();
        EXPECT_EQ(result.messages.value("Read").toBool(), c.read);
        EXPECT_EQ(result.messages.value("PriorityUrgent").toBool(), c.urgent);
        EXPECT_EQ(result.messages.value("SensitivityPrivate").toBool(), c.isPrivate);
        EXPECT_EQ(result.messages.value("IsSecure").toBool(), c.secure);
    }
}

// Only one of these six records is stored: an object id of nine characters is refused while ten is
// accepted, a TO value with no address is refused, and a text without an id, one starting with a
// blank line, or one too short has nothing to store.
TEST(ParseMessageRecord, StoresOnlyMessagesWithObjectIdAndAddress)
{
    Imported result = import({
        message("", "\"Ann Owner\" <ann@corp.example>", "123456789"),   // 9 characters
        message("", "\"Ann Owner\" <ann@corp.example>", "1234567890"),  // 10 characters
        message("", "nobody-here"),
        "Subject: no object id\r\n\r\nbody",
        "\r\nx-VelvoxSonara-DbMessageId: 0123456789\r\nTO: z@corp.example\r\n", // no header block
        "short",
    });
    EXPECT_EQ(result.total, 1);
    EXPECT_EQ(column(result.messages, "MessageObjectID"), QStringList{"1234567890"});
}

// Messages are stored every time, even duplicates, but Users gets one row per address compared
// without letter case, including letters outside A to Z. The first message for an address decides
// the row's spelling, display name and alias.
TEST(ParseMessageRecord, OwnersOncePerAddressFirstMessageDecides)
{
    const QByteArray first = message("Subject: one\r\n", "\"Ann Owner\" <Ann@Corp.example>");
    Imported result = import({
        first,
        first, // the same message twice: stored twice
        message("Subject: two\r\n", "\"Someone Else\" <ann@corp.EXAMPLE>"),
        message("", "\"Pat O'Neil\" <pat.o'neil@corp.example>"),
        message("", "\"Pat\" <PAT.O'NEIL@corp.example>"),
        // Letters beyond A-Z fold too.
        message("", "\"Zo\xc3\xab\" <zo\xc3\xab@corp.example>"),
        message("", "\"ZO\xc3\x8b\" <ZO\xc3\x8b@CORP.EXAMPLE>"),
    });
    // Seven messages stored, duplicate included, yet only three owners below.
    EXPECT_EQ(result.total, 7);
    EXPECT_EQ(column(result.messages, "ToAddress"),
              (QStringList{"Ann@Corp.example", "Ann@Corp.example", "ann@corp.EXAMPLE", "pat.o'neil@corp.example",
                           "PAT.O'NEIL@corp.example", "zoë@corp.example", "ZOË@CORP.EXAMPLE"}));
    EXPECT_EQ(column(result.users, "SMTPAddress"),
              (QStringList{"Ann@Corp.example", "pat.o'neil@corp.example", "zoë@corp.example"}));
    EXPECT_EQ(column(result.users, "DisplayName"), (QStringList{"Ann Owner", "Pat O'Neil", "Zoë"}));
    EXPECT_EQ(column(result.users, "Alias"), (QStringList{"Ann", "pat.o'neil", "zoë"}));
}

// The first record mixes a Q and a B encoded word, a folded subject joined with a single space,
// and optional headers; the second has raw 8-bit bytes. Headers left out are stored as empty
// strings.
TEST(ParseMessageRecord, SenderSubjectAndHeadersDecoded)
{
    Imported result = import({
        message("From: =?iso-8859-1?q?J=F6rg_M=FCller?= <joerg@corp.example>\r\n"
                "Subject: =?utf-8?b?R3LDvMOfZQ==?= and\r\n more\r\n"
                "Message-Id: <m1@corp.example>\r\nX-VelvoxSonara-CallerAni: 5551234\r\n"),
        // 8-bit bytes: UTF-8 where valid, windows-1252 otherwise; the To name keeps its quotes.
        message("From: \"Zo\xc3\xab\" <zoe@corp.example>\r\nSubject: caf\xe9 \x80\r\n", "\"Ren\xe9\" <rene@corp.example>"),
    });
    ASSERT_EQ(result.messages.recordCount(), 2);
    EXPECT_EQ(column(result.messages, "FromDisplayName"), (QStringList{"Jörg Müller", "Zoë"}));
    EXPECT_EQ(column(result.messages, "FromAddress"), (QStringList{"joerg@corp.example", "zoe@corp.example"}));
    EXPECT_EQ(column(result.messages, "Subject"), (QStringList{"Grüße and more", "café €"}));
    EXPECT_EQ(column(result.messages, "MessageID"), (QStringList{"<m1@corp.example>", ""}));
    EXPECT_EQ(column(result.messages, "CallerANI"), (QStringList{"5551234", ""}));
    EXPECT_EQ(column(result.messages, "ToDisplayName"), (QStringList{"Ann Owner", "René"}));
}

// Each time is converted with the offset in force on that date. Example: 01:00:00 UTC on 29 March
// is the switch, so one second earlier gives 01:59:59 winter time and the switch itself gives
// 03:00:00. A -0400 time of 14:00 in August is 18:00 UTC, 20:00 in summer time. A missing or
// unreadable date, and one whose local time would pass the end of year 9999 (23:30 UTC on 31
// December is 00:30 the next day in Berlin), all become 1601-01-01.
TEST(ParseMessageRecord, ArrivalTimeInTheZoneAtTheMessagesOwnDate)
{
    // Berlin leaves winter time at 2026-03-29 01:00 UTC.
    Imported result = import({
        message("Date: Sun, 29 Mar 2026 00:59:59 +0000\r\n"),
        message("Date: Sun, 29 Mar 2026 01:00:00 +0000\r\n"),
        message("Date: Sat, 15 Aug 2026 14:00:00 -0400\r\n"),
        message(""),
        message("Date: not a date\r\n"),
        message("Date: Sat, 1 Jul 1950 10:00:00 +0000\r\n"),
        message("Date: Thu, 14 Nov 2002 11:36:12+0000\r\n"),
        // Beyond the last date that can be kept.
        message("Date: Fri, 31 Dec 9999 23:30:00 +0000\r\n"),
        message("Date: Fri, 31 Dec 29999 10:00:00 +0000\r\n"),
    });
    EXPECT_EQ(column(result.messages, "ArrivalTime"),
              (QStringList{"2026-03-29 01:59:59", "2026-03-29 03:00:00", "2026-08-15 20:00:00", "1601-01-01 00:00:00",
                           "1601-01-01 00:00:00", "1950-07-01 11:00:00", "2002-11-14 12:36:12", "1601-01-01 00:00:00",
                           "1601-01-01 00:00:00"}));
}

// The first line of the record starts with a blank, repeated headers keep their first value,
// base64 words lack padding, and two bounces put a name before an empty address.
TEST(ParseMessageRecord, RealWorldHeaderShapes)
{
    Imported result = import({
        // The first line of the header block starts with a blank.
        " " + message("Subject: indented\r\n"),
        // Repeated headers: the first of each counts.
        message("Subject: first\r\nDate: Thu, 14 Nov 2002 11:36:12 +0000\r\nSubject: second\r\n"
                "Date: Fri, 15 Nov 2002 11:36:12 +0000\r\nFrom: a@corp.example\r\nFrom: b@corp.example\r\n"
                "X-VelvoxSonara-CallerAni: 111\r\nX-VelvoxSonara-CallerAni: 222\r\n"),
        // Base64 encoded words without their padding.
        message("Subject: =?UTF-8?B?SsO8cmdlbg?=\r\nFrom: =?UTF-8?B?SsO8cmdlbiBCw7Y?= <jb@corp.example>\r\n"),
        // A bounce: a name before an empty address.
        message("Subject: bounce\r\nFrom: MAILER DAEMON <>\r\n"),
        message("Subject: quoted bounce\r\nFrom: \"Mail Delivery System\" <>\r\n"),
    });
    EXPECT_EQ(column(result.messages, "Subject"),
              (QStringList{"indented", "first", "Jürgen", "bounce", "quoted bounce"}));
    EXPECT_EQ(column(result.messages, "MessageObjectID"), QStringList(5, "0123456789ABCDEF"));
    // The second message has two Date headers; 14 November at 11:36:12 UTC is 12:36:12 in Berlin
    // winter time, so the first one counts.
    EXPECT_EQ(column(result.messages, "ArrivalTime")[1], "2002-11-14 12:36:12");
    EXPECT_EQ(column(result.messages, "CallerANI")[1], "111");
    EXPECT_EQ(column(result.messages, "FromAddress"), (QStringList{"", "a@corp.example", "jb@corp.example", "", ""}));
    EXPECT_EQ(column(result.messages, "FromDisplayName"),
              (QStringList{"", "", "Jürgen Bö", "MAILER DAEMON", "Mail Delivery System"}));
}

// Example: 12:00 UTC in January is 13:00 in Berlin. On 25 October the clock goes back, so 00:59:59
// UTC gives 02:59:59 and one second later 02:00:00, the same local hour twice. A time before 1601
// and an invalid time both give the 1601-01-01 floor.
TEST(UtcDateToLocal, OffsetOfTheDateItself)
{
    struct Case {
        QDateTime utc;
        QString local;
    } cases[] = {
        {QDateTime(QDate(2026, 1, 10), QTime(12, 0, 0, 999), Qt::UTC), "2026-01-10 13:00:00"},
        {QDateTime(QDate(2026, 10, 25), QTime(0, 59, 59), Qt::UTC), "2026-10-25 02:59:59"},
        {QDateTime(QDate(2026, 10, 25), QTime(1, 0, 0), Qt::UTC), "2026-10-25 02:00:00"},
        {QDateTime(QDate(1500, 1, 1), QTime(0, 0), Qt::UTC), "1601-01-01 00:00:00"},
        {QDateTime(), "1601-01-01 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local.toStdString());
        EXPECT_EQ(UtcDateToLocal(c.utc, Berlin).toString("yyyy-MM-dd HH:mm:ss"), c.local);
    }
}

// A NUL byte inside a header value is dropped and the rest of the value kept: the display name,
// the sixteen-character object id and the subject all come out whole.
TEST(ParseMessageRecord, NulBytesNeverCutAValue)
{
    const QByteArray nul(1, '\0');
    Imported imported = import({
        message("Subject: one\r\n", "\"Ann Sm" + nul + "ith\" <ann@corp.example>"),
        message("Subject: two\r\n", "\"Bob\" <bob@corp.example>", "01234" + nul + "56789ABCDEF"),
        message("Subject: thr" + nul + "ee\r\n", "\"Cy\" <cy@corp.example>"),
    });
    EXPECT_EQ(imported.total, 3);
    EXPECT_EQ(column(imported.messages, "ToAddress"),
              (QStringList{"ann@corp.example", "bob@corp.example", "cy@corp.example"}));
    EXPECT_EQ(column(imported.messages, "ToDisplayName"), (QStringList{"Ann Smith", "Bob", "Cy"}));
    EXPECT_EQ(column(imported.messages, "MessageObjectID"),
              (QStringList{"0123456789ABCDEF", "0123456789ABCDEF", "0123456789ABCDEF"}));
    EXPECT_EQ(column(imported.messages, "Subject"), (QStringList{"one", "two", "three"}));
}

// The long display name must be cut to MaxHeaderFieldBytes, and the Subject after the long From
// line must still be read.
TEST(ParseMessageRecord, AHugeHeaderIsCutNotChoked)
{
    // 100 KB of From: as one long name and as a folded list of addresses; the fields after it and
    // the first address of the list are still read.
    QByteArray list = "\"First Caller\" <first@corp.example>";
    // Adds folded addresses until the list reaches at least 100 KiB, so the From value spans many
    // continuation lines.
    for (int i = 0; list.size() < 100 * 1024; ++i)
        list += ",\r\n \"Caller " + QByteArray::number(i) + "\" <c" + QByteArray::number(i) + "@corp.example>";
    Imported imported = import({
        message("From: \"" + QByteArray(100 * 1024, 'n') + "\" <vm@corp.example>\r\nSubject: long name\r\n"),
        message("From: " + list + "\r\nSubject: long list\r\n"),
    });
    EXPECT_EQ(imported.total, 2);
    EXPECT_EQ(column(imported.messages, "Subject"), (QStringList{"long name", "long list"}));
    EXPECT_EQ(column(imported.messages, "FromAddress").value(1), "first@corp.example");
    EXPECT_EQ(column(imported.messages, "FromDisplayName").value(1), "First Caller");
    // Neither the long name nor the list may leave a display name longer than the cap.
    for (const QString& name : column(imported.messages, "FromDisplayName"))
        EXPECT_LE(name.size(), MaxHeaderFieldBytes);
}
