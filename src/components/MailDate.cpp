/*
 * Reads the Date header value of a message into a UTC QDateTime, and writes a time back in the
 * standard form. parseMailDate first tries standardForm, a fixed-position reading of the one
 * layout servers usually write. Any other value is stripped of comments, split into words and then
 * into pieces, and each piece is sorted as zone, time, number or word. From those pieces it takes
 * the first month and the first zone, the last time and the first two numbers as day and year. Any
 * piece it cannot sort makes the whole value invalid.
 */
#include "components/MailDate.h"

#include <QByteArrayList>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace dw {

namespace {

// Index plus one is the month number; monthOf compares only the first three letters, lower-cased,
// so "September" matches "sep".
const char* const Months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// A zone name and its offset in whole hours east of UTC.
struct ZoneName {
    const char* name;
    int hours;
};
// The zone names the header format keeps from its first version; military letters count as +0000.
const ZoneName ZoneNames[] = {{"ut", 0},  {"utc", 0}, {"gmt", 0}, {"z", 0},   {"est", -5}, {"edt", -4},
                              {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}};

bool allDigits(QByteArrayView text)
{
    // Empty is false, so an empty piece is never taken as a number or an hour.
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool allLetters(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// The value without its comments ("(CET)"), commas turned into blanks.
QByteArray withoutComments(QByteArrayView value)
{
    // depth counts nested parentheses, so "(a (b) c)" is dropped whole; commas become blanks so
    // "Mon,12" still splits into two words.
    QByteArray text;
    int depth = 0;
    for (char c : value) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            text.append(c == ',' ? ' ' : c);
    }
    return text;
}

// "+0100", "-05:00", "+01": seconds east of UTC.
std::optional<int> numericZone(QByteArrayView token)
{
    // The caller passes only tokens that begin with '+' or '-'. "+01" keeps "01" and gives 3600;
    // "-05:00" keeps "0500" and gives -18000.
    const int sign = token.front() == '-' ? -1 : 1;
    QByteArray digits = token.sliced(1).toByteArray();
    digits.replace(":", "");
    if (!allDigits(digits) || (digits.size() != 4 && digits.size() != 2))
        return std::nullopt;
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() == 4 ? digits.mid(2).toInt() : 0;
    if (minutes > 59)
        return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

std::optional<int> namedZone(QByteArrayView token)
{
    // "EST" gives -5 * 3600 = -18000.
    const QByteArray lower = token.toByteArray().toLower();
    for (const ZoneName& zone : ZoneNames)
        if (lower == zone.name)
            return zone.hours * 3600;
    // Any other single letter is a military zone read as +0000, except "j", which is refused.
    if (lower.size() == 1 && lower != "j")
        return 0;
    return std::nullopt;
}

int monthOf(QByteArrayView token)
{
    // Shorter words are never months, so "ma" is not taken for "may".
    if (token.size() < 3)
        return 0;
    const QByteArray lower = token.first(3).toByteArray().toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == Months[i])
            return i + 1;
    return 0;
}

// "11:36", "11:36:12"; a leap second reads as 59.
std::optional<QTime> timeOf(QByteArrayView token)
{
    // "11:36" gives 11:36:00; "23:59:60" passes the range check and becomes 23:59:59; a part of
    // three digits is refused.
    const QList<QByteArray> parts = token.toByteArray().split(':');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!allDigits(parts[i]) || parts[i].size() > 2)
            return std::nullopt;
        values[i] = parts[i].toInt();
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 60)
        return std::nullopt;
    return QTime(values[0], values[1], qMin(values[2], 59));
}

// Two-digit years are 1950-2049, three-digit ones count from 1900.
int fullYear(QByteArrayView digits)
{
    // "49" gives 2049, "50" gives 1950, "102" gives 2002, and "2026" stays as it is.
    const int year = digits.toByteArray().toInt();
    if (digits.size() == 2)
        return year < 50 ? 2000 + year : 1900 + year;
    if (digits.size() == 3)
        return 1900 + year;
    return year;
}

// Splits a token where a zone is glued to the time ("11:36:12+0000", "11:36:12GMT") and where a date
// is written with hyphens ("14-Nov-2002").
QByteArrayList pieces(const QByteArray& token)
{
    if (token.contains(':')) {
        // The split comes at the first sign or letter after the first character: "11:36:12+0000"
        // becomes "11:36:12" and "+0000".
        for (qsizetype i = 1; i < token.size(); ++i) {
            const char c = token[i];
            if (c == '+' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                return {token.left(i), token.mid(i)};
        }
        return {token};
    }
    // A token that starts with a sign is left whole, so "-0500" stays one zone while "14-Nov-2002"
    // becomes three pieces.
    if (token.size() > 1 && token.indexOf('-', 1) > 0 && token.front() != '-' && token.front() != '+')
        return token.split('-');
    return {token};
}

int digitsAt(QByteArrayView text, qsizetype at, qsizetype count)
{
    // Returns -1 as soon as a character is not a digit; the caller must keep at + count within the
    // text.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The form servers write, "Mon, 12 Jan 2026 10:00:00 +0000" (the day of the month in one or two
// digits), read without splitting it into words; nothing when the value has any other form. It gives
// what the general reading gives.
std::optional<QDateTime> standardForm(QByteArrayView value)
{
    static const char* const Days[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    // The layout is 29 characters plus the day digits. "Mon, 12 Jan 2026 10:00:00 +0000" is 31
    // characters, so dayDigits is 2.
    const qsizetype dayDigits = value.size() - 29;
    if ((dayDigits != 1 && dayDigits != 2) || value[3] != ',' || value[4] != ' ')
        return std::nullopt;
    const QByteArray dayName = value.first(3).toByteArray().toLower();
    if (std::none_of(std::begin(Days), std::end(Days), [&](const char* d) { return dayName == d; }))
        return std::nullopt;
    // In rest, index 0 is a blank, 1 to 3 the month, 5 to 8 the year, 10 to 17 the time and 19 the
    // sign, with zone hours at 20 and minutes at 22.
    const QByteArrayView rest = value.sliced(5 + dayDigits); // " Jan 2026 10:00:00 +0000"
    const int day = digitsAt(value, 5, dayDigits);
    const int month = monthOf(rest.sliced(1, 3));
    const int year = digitsAt(rest, 5, 4);
    const int hour = digitsAt(rest, 10, 2), minute = digitsAt(rest, 13, 2), second = digitsAt(rest, 16, 2);
    const int zoneHours = digitsAt(rest, 20, 2), zoneMinutes = digitsAt(rest, 22, 2);
    if (rest[0] != ' ' || rest[4] != ' ' || rest[9] != ' ' || rest[12] != ':' || rest[15] != ':' || rest[18] != ' '
        || (rest[19] != '+' && rest[19] != '-') || day < 0 || month == 0 || monthOf(rest.sliced(1, 3)) == 0
        || year < 0 || hour < 0 || minute < 0 || second < 0 || zoneHours < 0 || zoneMinutes < 0)
        return std::nullopt;
    for (const char c : rest.sliced(1, 3))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return std::nullopt;
    // A value that has the layout but holds an impossible hour or day is answered as invalid at
    // once, just as the general reading would refuse it.
    if (hour > 23 || minute > 59 || second > 60 || zoneMinutes > 59)
        return QDateTime();
    const QDate date(year, month, day);
    if (!date.isValid())
        return QDateTime();
    const int zone = (rest[19] == '-' ? -1 : 1) * (zoneHours * 3600 + zoneMinutes * 60);
    // The offset is local time minus UTC, so it is subtracted: 10:00 at +0100 gives 09:00 UTC.
    return QDateTime(date, QTime(hour, minute, qMin(second, 59)), Qt::UTC).addSecs(-zone);
}

} // namespace

QDateTime parseMailDate(QByteArrayView value)
{
    if (const std::optional<QDateTime> standard = standardForm(value))
        return *standard;
    QList<QByteArray> numbers;
    int month = 0;
    std::optional<QTime> time;
    std::optional<int> zone;
    for (const QByteArray& word : withoutComments(value).simplified().split(' ')) {
        for (const QByteArray& token : pieces(word)) {
            if (token.isEmpty())
                continue;
            // Only the first zone is kept, but every later zone must still be readable or the date
            // is invalid.
            if (token.front() == '+' || token.front() == '-') {
                const std::optional<int> offset = numericZone(token);
                if (!offset)
                    return QDateTime();
                if (!zone)
                    zone = offset;
            } else if (token.contains(':')) {
                // A later time replaces an earlier one.
                time = timeOf(token);
                if (!time)
                    return QDateTime();
            } else if (allDigits(token)) {
                numbers.append(token);
            } else if (allLetters(token)) {
                // The first month word wins. A day name such as "Mon" is neither a month nor a
                // zone and is skipped.
                if (const int m = monthOf(token); m && !month)
                    month = m;
                else if (const std::optional<int> offset = namedZone(token); offset && !zone)
                    zone = offset;
                // Day names and unknown words carry nothing the date needs.
            } else {
                // A piece that mixes letters and digits, or holds other signs, makes the whole
                // value unreadable.
                return QDateTime();
            }
        }
    }
    // Numbers after the first two are ignored.
    if (month == 0 || numbers.size() < 2)
        return QDateTime();
    // Day before year as the format has it; a year of three or more digits placed first is taken too.
    const bool yearFirst = numbers[0].size() > 2;
    // "2026 Jan 12" gives numbers "2026" and "12"; the first has more than two digits, so it is
    // taken as the year.
    const QByteArray& dayDigits = yearFirst ? numbers[1] : numbers[0];
    const QByteArray& yearDigits = yearFirst ? numbers[0] : numbers[1];
    if (dayDigits.size() > 2 || yearDigits.size() > 4)
        return QDateTime();
    const QDate date(fullYear(yearDigits), month, dayDigits.toInt());
    if (!date.isValid())
        return QDateTime();
    // With no time the date reads as midnight, and with no zone it reads as UTC.
    return QDateTime(date, time.value_or(QTime(0, 0)), Qt::UTC).addSecs(-zone.value_or(0));
}

QString mailDateText(const QDateTime& time)
{
    // The offset comes from the time's own zone: a time at -330 minutes gives "-0530".
    const int offsetMinutes = time.offsetFromUtc() / 60;
    const int minutes = std::abs(offsetMinutes);
    // Day and month names in English whatever the workstation's language.
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss "))
         + (offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
         + QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace dw
