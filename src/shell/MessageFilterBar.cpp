/*
 * Builds the filter bar above the message grid. A text box and two day boxes make up a
 * MessageCriteria, and apply hands it to applyMessageFilter. The "n of N" count is visible only
 * while the criteria are not empty. Typing restarts a 150 ms single-shot timer, so the filter runs
 * once the typing pauses, while a change of day applies at once. Escape in the text box and
 * clear() both reset the boxes and apply again.
 */
#include "shell/MessageFilterBar.h"

#include "shell/DayBox.h"
#include "shell/TableGrid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace dw {

MessageFilterBar::MessageFilterBar(TableGrid& gridMessages, QWidget* parent) : QWidget(parent), m_grid(gridMessages)
{
    setObjectName(QStringLiteral("messageFilterBar"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("txtMessageFilter"));
    m_text->setPlaceholderText(QStringLiteral("Filter: sender, caller, subject"));
    m_text->setClearButtonEnabled(true);
    m_text->installEventFilter(this);
    m_from = makeDayBox(this, QStringLiteral("dateFilterFrom"));
    m_from->setToolTip(QStringLiteral("Arrived on or after this day"));
    m_to = makeDayBox(this, QStringLiteral("dateFilterTo"));
    m_to->setToolTip(QStringLiteral("Arrived on or before this day"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblFilterCount"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_count);
    row->addWidget(m_text, 1);
    row->addWidget(new QLabel(QStringLiteral("from"), this));
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("to"), this));
    row->addWidget(m_to);

    m_typing.setSingleShot(true);
    m_typing.setInterval(150);
    connect(&m_typing, &QTimer::timeout, this, &MessageFilterBar::apply);
    // Each key restarts the timer: typing "abc" quickly leads to one apply, 150 ms after the "c".
    connect(m_text, &QLineEdit::textChanged, this, [this] { m_typing.start(); });
    connect(m_from, &QDateEdit::dateChanged, this, &MessageFilterBar::apply);
    connect(m_to, &QDateEdit::dateChanged, this, &MessageFilterBar::apply);
    m_count->hide();
}

MessageCriteria MessageFilterBar::criteria() const
{
    MessageCriteria criteria;
    criteria.anyText = m_text->text();
    criteria.since = dayBound(m_from);
    criteria.until = dayBound(m_to);
    return criteria;
}

void MessageFilterBar::apply()
{
    // A pending timeout is dropped because this call already filters with the current text.
    m_typing.stop();
    const MessageCriteria wanted = criteria();
    const FilterCount count = applyMessageFilter(m_grid, wanted);
    m_count->setText(QStringLiteral("%1 of %2").arg(count.shown).arg(count.total));
    m_count->setVisible(!wanted.isEmpty());
}

void MessageFilterBar::setNewestDay(const QDate& day)
{
    m_from->setReferenceDay(day);
    m_to->setReferenceDay(day);
}

bool MessageFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is taken only when there is text to remove; on an empty box it passes on to the
    // default handling.
    if (watched == m_text && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && !m_text->text().isEmpty()) {
        m_text->clear();
        apply();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MessageFilterBar::clear()
{
    // The signals are blocked so the three resets neither start the timer nor apply three times;
    // the one apply below then filters once with every box empty.
    const QSignalBlocker text(m_text), from(m_from), to(m_to);
    m_text->clear();
    m_from->setAny();
    m_to->setAny();
    apply();
}

} // namespace dw
