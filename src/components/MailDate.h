#pragma once
// The Date header of a message, read the way mail is really written: the standard form, its obsolete
// forms (two-digit years, zone names, no seconds), a zone glued to the time, any year from 1 to 9999.

#include <QByteArrayView>
#include <QDateTime>

namespace dw {

// The date as UTC; invalid when the value holds no readable day, month and year, when a time or zone
// is there but unreadable, or when the year has more than four digits. A date without a zone counts as
// UTC, one without a time as midnight.
QDateTime parseMailDate(QByteArrayView value);

// The date in the standard form mail programs read, with its offset from UTC:
// "Sat, 07 Mar 2026 10:38:50 +0100".
QString mailDateText(const QDateTime& time);

} // namespace dw
