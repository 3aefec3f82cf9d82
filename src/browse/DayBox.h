#pragma once
// A date box for one end of a range of arrival days, which can also say "any" (no bound).

class QDate;
class QDateEdit;
class QString;
class QWidget;

namespace dw {

QDateEdit* makeDayBox(QWidget* parent, const QString& name);
// The day chosen, or an invalid date for "any".
QDate dayBound(const QDateEdit* box);
// Back to "any".
void clearDayBox(QDateEdit* box);

} // namespace dw
