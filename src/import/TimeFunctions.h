#pragma once
// modTimeFunctions: message dates arrive in UTC and are shown in the workstation's local time.

#include <QDateTime>
#include <QTimeZone>

namespace dw {

// The UTC date-time as wall-clock time in zone, with the offset in force at that date (daylight
// saving included), whole seconds. A missing or unreadable date, one before 1601 or one after 9999, gives
// 1601-01-01 00:00:00.
QDateTime UtcDateToLocal(const QDateTime& utc, const QTimeZone& zone);

} // namespace dw
