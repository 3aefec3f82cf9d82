#pragma once
// How the program stores a value in SQLite: what a statement binds for each kind of QVariant. One home
// for the mapping, so that a value can also be hashed exactly as it will be stored (the backup library
// tells message versions apart by a hash of their stored values).

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <cstdio>

namespace dw {

// Hands the value to `form` as SQLite will store it: form.null(), form.integer(qint64),
// form.real(double), form.blob(QByteArrayView), form.text(QByteArrayView) for UTF-8 made here, or
// form.text(QStringView) for text to be made UTF-8 by the form.
template <typename Form>
void storedForm(const QVariant& value, Form& form)
{
    if (value.isNull())
        return form.null();
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return form.integer(value.toLongLong());
    case QMetaType::Double:
        return form.real(value.toDouble());
    case QMetaType::QByteArray:
        return form.blob(QByteArrayView(*static_cast<const QByteArray*>(value.constData())));
    case QMetaType::QDateTime: {
        // Local date and time text ("yyyy-MM-dd HH:mm:ss"), as the stores keep their dates; the years of
        // four digits, every date an import stores, without the detour through a format.
        const QDateTime when = value.toDateTime();
        const QDate day = when.date();
        const QTime time = when.time();
        if (day.year() >= 1000 && day.year() <= 9999) {
            char text[32];
            const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(),
                                             day.day(), time.hour(), time.minute(), time.second());
            return form.text(QByteArrayView(text, length));
        }
        return form.text(QByteArrayView(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()));
    }
    case QMetaType::QString:
        return form.text(QStringView(*static_cast<const QString*>(value.constData())));
    default:
        return form.text(QByteArrayView(value.toString().toUtf8()));
    }
}

} // namespace dw
