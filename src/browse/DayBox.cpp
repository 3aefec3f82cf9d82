#include "browse/DayBox.h"

#include <QDateEdit>

namespace dw {

namespace {
// The earliest day of the box stands for "no bound"; no backup holds messages that old.
const QDate NoBound(2000, 1, 1);
} // namespace

QDateEdit* makeDayBox(QWidget* parent, const QString& name)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    box->setMinimumDate(NoBound);
    box->setSpecialValueText(QStringLiteral("any"));
    box->setDate(NoBound);
    return box;
}

QDate dayBound(const QDateEdit* box)
{
    return box->date() == NoBound ? QDate() : box->date();
}

void clearDayBox(QDateEdit* box)
{
    box->setDate(NoBound);
}

} // namespace dw
