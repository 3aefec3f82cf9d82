#include "import/TimeFunctions.h"

namespace dw {

QDateTime UtcDateToLocal(const QDateTime& utc, const QTimeZone& zone)
{
    const QDate epoch(1601, 1, 1);
    if (!utc.isValid() || utc.toUTC().date() < epoch)
        return QDateTime(epoch, QTime(0, 0), zone);
    return utc.addMSecs(-utc.time().msec()).toTimeZone(zone);
}

} // namespace dw
