/*
 * Turns a QVariant into grid text by its type, and falls back to QVariant::toString for any type
 * not listed.
 */
#include "platform/ValueText.h"

#include <QDateTime>
#include <QLocale>

namespace dw {

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    QLocale locale;
    // Without group separators 12345 shows as "12345"; the decimal mark still follows the locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        // Only a time of exactly 00:00:00.000 drops the time part; 00:00:01 keeps it.
        return when.time() == QTime(0, 0) ? when.toString(QStringLiteral("yyyy-MM-dd"))
                                          : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits in 'g' form, so 0.1 shows as "0.1" rather than its full
        // binary expansion.
        return locale.toString(value.toDouble(), 'g', 15);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return locale.toString(value.toLongLong());
    default:
        return value.toString();
    }
}

} // namespace dw
