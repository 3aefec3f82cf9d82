#include "shell/DayBox.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace dw {

namespace {
// The earliest day of the box stands for "no bound"; no backup holds messages that old.
const QDate NoBound(2000, 1, 1);
} // namespace

DayBox::DayBox(QWidget* parent, const QString& name) : QDateEdit(parent)
{
    setObjectName(name);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setMinimumDate(NoBound);
    setSpecialValueText(QStringLiteral("any"));
    setDate(NoBound);
    // The clear button shows only while a day is set; it empties the text, which means "any".
    connect(this, &QDateEdit::dateChanged, this, &DayBox::showClearButton);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            setAny();
        showClearButton();
    });
    calendarWidget()->installEventFilter(this);
    // Room for a whole day beside the clear button.
    setMinimumWidth(sizeHint().width() + sizeHint().height());
}

void DayBox::setAny()
{
    setDate(NoBound);
    // Set while the box's signals are blocked, the day tells no one: the button follows here too.
    showClearButton();
}

void DayBox::showClearButton()
{
    lineEdit()->setClearButtonEnabled(date() != NoBound);
}

QDate DayBox::referenceDay() const
{
    return m_reference.isValid() && m_reference > NoBound ? m_reference : QDate::currentDate();
}

void DayBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        setAny();
        return;
    }
    const QString typed = event->text();
    const bool digit = !typed.isEmpty() && typed.front().isDigit();
    // A day typed over "any" (or over the whole text) starts at the year.
    if (digit && (date() == NoBound || lineEdit()->selectedText() == lineEdit()->text())) {
        if (date() == NoBound)
            setDate(referenceDay());
        setCurrentSection(QDateTimeEdit::YearSection);
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    // A full year or month already moved on to the next part: the "-" typed after it is not a second step.
    if (typed == QLatin1String("-")) {
        const int at = lineEdit()->cursorPosition();
        if (at > 0 && lineEdit()->text().at(at - 1) == QLatin1Char('-'))
            return;
    }
    QDateEdit::keyPressEvent(event);
}

bool DayBox::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

bool DayBox::eventFilter(QObject* watched, QEvent* event)
{
    // The popup shows the box's month; "any" would open it at the year 2000.
    if (watched == calendarWidget() && event->type() == QEvent::Show && date() == NoBound)
        calendarWidget()->setCurrentPage(referenceDay().year(), referenceDay().month());
    return QDateEdit::eventFilter(watched, event);
}

DayBox* makeDayBox(QWidget* parent, const QString& name)
{
    return new DayBox(parent, name);
}

QDate dayBound(const QDateEdit* box)
{
    return box->date() == NoBound ? QDate() : box->date();
}

} // namespace dw
