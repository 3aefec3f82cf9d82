#include "import/TimeFunctions.h"

namespace dw {

QDateTime UtcDateToLocal(const QDateTime& utc, const QTimeZone& zone)
{
    const QDate epoch(1601, 1, 1);
    if (!utc.isValid() || utc.toUTC().date() < epoch)
        return QDateTime(epoch, QTime(0, 0), zone);
    const QDateTime local = utc.addMSecs(-utc.time().msec()).toTimeZone(zone);
    // A date-time ends with the year 9999; a later one cannot be stored or shown.
    if (local.date().year() > 9999)
        return QDateTime(epoch, QTime(0, 0), zone);
    return local;
}

} // namespace dw
