#include "import/TimeFunctions.h"

namespace dw {

QDateTime UtcDateToLocal(const QDateTime& utc, const QTimeZone& zone)
{
    const QDate epoch(1601, 1, 1);
    const QDateTime fallback(epoch, QTime(0, 0), zone);
    if (!utc.isValid() || utc.toUTC().date() < epoch)
        return fallback;
    const QDateTime local = utc.addMSecs(-utc.time().msec()).toTimeZone(zone);
    // A date-time ends with the year 9999; a later one cannot be stored or shown.
    if (local.date().year() > 9999)
        return fallback;
    return local;
}

} // namespace dw
