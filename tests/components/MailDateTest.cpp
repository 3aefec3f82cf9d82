/*
 * Checks parseMailDate, which reads a mail Date header value into a QDateTime, and mailDateText,
 * which writes one. Results are compared as UTC text, so any offset is applied before the
 * comparison, and an invalid result stands for no date. The last test reads each value once as
 * given and once with a trailing comment, and requires both readings to agree on validity and on
 * the instant.
 */
#include "components/MailDate.h"

#include "QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace dw;

// The cases show how each form reaches UTC. An offset of -0500 moves 11:36:12 to 16:36:12, and a
// named zone such as EST is applied in the same way. A second of 60 is held at 59, and a missing
// time reads as midnight. Two-digit years 02 and 98 fall on either side of the century, while a
// three-digit year has 1900 added. An impossible day, an hour of 25, a broken offset or a missing
// month each give no date.
TEST(parseMailDate, EveryFormTheHeaderFormatAllows)
{
    struct Case {
        const char* value;
        const char* utc; // "" when the value is no date
    } cases[] = {
        {"Thu, 14 Nov 2002 11:36:12 +0000", "2002-11-14 11:36:12"},
        // A zone written straight after the time, as real mail has it.
        {"Thu, 14 Nov 2002 11:36:12+0000", "2002-11-14 11:36:12"},
        {"Thu, 14 Nov 2002 11:36:12-0500", "2002-11-14 16:36:12"},
        {"Thu, 14 Nov 2002 11:36:12GMT", "2002-11-14 11:36:12"},
        // Before 1970.
        {"Sat, 1 Jul 1950 10:00:00 +0000", "1950-07-01 10:00:00"},
        {"Tue, 31 Dec 1968 23:59:59 -0100", "1969-01-01 00:59:59"},
        {"1 Jan 1601 00:30:00 +0100", "1600-12-31 23:30:00"},
        // Obsolete forms: no day name, no seconds, two- and three-digit years, zone names, comments.
        {"14 Nov 02 11:36 GMT", "2002-11-14 11:36:00"},
        {"14 Nov 98 11:36 EST", "1998-11-14 16:36:00"},
        {"Thu, 14 Nov 102 11:36:12 +0000", "2002-11-14 11:36:12"},
        {"Thu, 14 Nov 2002 11:36:12 +0100 (CET)", "2002-11-14 10:36:12"},
        {"Thu,14 Nov 2002 11:36:12 +01:00", "2002-11-14 10:36:12"},
        {"14-Nov-2002 11:36:12 +0000", "2002-11-14 11:36:12"},
        {"Thu Nov 14 11:36:12 2002", "2002-11-14 11:36:12"},
        {"Thu, 14 November 2002 11:36:60 Z", "2002-11-14 11:36:59"},
        {"Thu, 14 Nov 2002", "2002-11-14 00:00:00"},
        // No date.
        {"", ""},
        {"not a date", ""},
        {"Fri, 31 Dec 29999 23:30:00 +0000", ""},
        {"Thu, 31 Feb 2002 11:36:12 +0000", ""},
        {"Thu, 14 Nov 2002 25:36:12 +0000", ""},
        {"Thu, 14 Nov 2002 11:36:12 +00x0", ""},
        {"Thu, 14 2002 11:36:12 +0000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QDateTime date = parseMailDate(c.value);
        // An invalid result becomes an empty string, so a no-date case passes only when parsing
        // fails, and a date case fails if parsing does.
        EXPECT_EQ(date.isValid() ? date.toUTC().toString("yyyy-MM-dd HH:mm:ss") : QString(), QString(c.utc));
    }
}

// The written offset comes from the zone at that instant, including a half-hour zone written as
// -0330, and the day of month is always two digits.
TEST(mailDateText, WritesTheStandardFormWithTheOffsetAndReadsBack)
{
    const struct {
        QDateTime time;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2026, 4, 25), QTime(17, 17, 10), QTimeZone("Europe/Berlin")), "Sat, 25 Apr 2026 17:17:10 +0200"},
        {QDateTime(QDate(2026, 1, 5), QTime(8, 0, 0), QTimeZone("America/St_Johns")), "Mon, 05 Jan 2026 08:00:00 -0330"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()), "Fri, 31 Dec 1999 23:59:59 +0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mailDateText(c.time), QString::fromLatin1(c.text));
        // Parsing the text back must give the same instant as the original time, whatever zone it
        // was built in.
        EXPECT_EQ(parseMailDate(QByteArray(c.text)), c.time.toUTC());
    }
}

// Each value tests the edge of one field: hour 24, minute 60, second 61, an offset with 60
// minutes, day 00, years 0000 and 0099, unknown month or day names, a bad sign, a stray letter,
// dots instead of colons and a short offset. Lowercase and uppercase names and the leap second 60
// must also read alike on both paths.
TEST(parseMailDate, TheServersOwnFormReadsAsTheGeneralReadingReadsIt)
{
    // The form servers write is read on a short road; a comment after it takes the general one.
    for (const char* value : {"Mon, 12 Jan 2026 10:00:00 +0000", "mon, 2 jan 2026 23:59:60 -0130", "SUN, 29 FEB 2024 00:00:00 +2359",
                              "Wed, 29 Feb 2023 10:00:00 +0000", "Thu, 14 Nov 2002 24:00:00 +0000", "Thu, 14 Nov 2002 11:60:00 +0000",
                              "Thu, 14 Nov 2002 11:36:61 +0000", "Thu, 14 Nov 2002 11:36:12 +0060", "Thu, 00 Nov 2002 11:36:12 +0000",
                              "Thu, 14 Nov 0000 11:36:12 +0000", "Thu, 14 Nov 0099 11:36:12 +0000", "Thu, 14 Foo 2002 11:36:12 +0000",
                              "Xyz, 14 Nov 2002 11:36:12 +0000", "Thu, 14 Nov 2002 11:36:12 ~0000", "Thu, 1x Nov 2002 11:36:12 +0000",
                              "Thu, 14 Nov 2002 11.36.12 +0000", "Thu, 14 Nov 2002 11:36:12 +00:0"}) {
        SCOPED_TRACE(value);
        const QDateTime standard = parseMailDate(value);
        const QDateTime general = parseMailDate(QByteArray(value) + " (comment)");
        // Rejected values are compared only on validity, and instants are compared only when both
        // readings succeed.
        EXPECT_EQ(standard.isValid(), general.isValid());
        if (standard.isValid()) {
            EXPECT_EQ(standard.toUTC(), general.toUTC());
        }
    }
}
