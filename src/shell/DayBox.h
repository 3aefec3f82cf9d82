#pragma once
// A date box for one end of a range of arrival days, which can also say "any" (no bound). A day is
// typed as 2026-10-01 (over "any" too), the calendar opens at a reference day (the newest message's)
// while the box says "any", and Delete or the box's clear button sets it back to "any".

#include <QDate>
#include <QDateEdit>

class QString;
class QWidget;

namespace dw {

class DayBox : public QDateEdit {
public:
    DayBox(QWidget* parent, const QString& name);
    // The day the calendar opens at while the box says "any"; today when it is invalid.
    void setReferenceDay(const QDate& day) { m_reference = day; }
    // Back to "any".
    void setAny();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab goes on to the next control, not to the day's next part.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDate referenceDay() const;
    void showClearButton();
    QDate m_reference;
};

DayBox* makeDayBox(QWidget* parent, const QString& name);
// The day chosen, or an invalid date for "any".
QDate dayBound(const QDateEdit* box);

} // namespace dw
