#pragma once
// The box above the message grid that narrows the owner's messages as one types (sender, caller,
// subject) and by arrival day (from, to), with the count "n of N" while a filter is active. Escape in
// the text box empties it.

#include "shell/MessageFilter.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace dw {

class DayBox;

class MessageFilterBar : public QWidget {
public:
    MessageFilterBar(TableGrid& gridMessages, QWidget* parent);

    MessageCriteria criteria() const;
    // Filters the rows now (after a refill of the grid, or a change of the boxes).
    void apply();
    // Empties the boxes and shows every row.
    void clear();

    QLineEdit* filterText() const { return m_text; }
    DayBox* fromDay() const { return m_from; }
    DayBox* toDay() const { return m_to; }
    // The listed owner's newest arrival day, where the day boxes' calendars open while they say "any".
    void setNewestDay(const QDate& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TableGrid& m_grid;
    QLineEdit* m_text;
    DayBox* m_from;
    DayBox* m_to;
    QLabel* m_count;
    QTimer m_typing; // a long list is filtered once the typing pauses, not at every key
};

} // namespace dw
