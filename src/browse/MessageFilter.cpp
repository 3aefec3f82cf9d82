/*
 * Hides the message-grid rows that the criteria do not match and counts the rows left shown. It
 * reads the caller, sender, subject and arrival cells by column key; empty criteria show every
 * row.
 */
#include "browse/MessageFilter.h"

#include "platform/Grid.h"

#include <QTableWidget>

namespace dw {

FilterCount applyMessageFilter(TableGrid& grid, const MessageCriteria& criteria)
{
    QTableWidget* table = grid.table();
    const MessageMatcher matcher(criteria);
    const bool everything = criteria.isEmpty();
    const auto column = [&](const char* key) { return grid.ColumnIndexOfKey(QLatin1String(key)); };
    const int caller = column("CallerANI");
    const int fromAddress = column("FromAddress");
    const int fromName = column("FromDisplayName");
    const int subject = column("Subject");
    const int arrival = column("ArrivalTime");
    const auto text = [table](int row, int column) {
        // A column key the grid lacks reads as empty text for every row.
        const QTableWidgetItem* item = column >= 0 ? table->item(row, column) : nullptr;
        return item ? item->text() : QString();
    };

    FilterCount count{0, table->rowCount()};
    for (int row = 0; row < table->rowCount(); ++row) {
        const bool shown = everything || matcher.matches(text(row, caller), text(row, fromAddress), text(row, fromName),
                                                         text(row, subject), text(row, arrival));
        // Only rows whose hidden state changes are touched.
        if (table->isRowHidden(row) == shown)
            table->setRowHidden(row, !shown);
        count.shown += shown ? 1 : 0;
    }
    const int current = table->currentRow();
    if (current >= 0 && table->isRowHidden(current)) {
        int first = 0;
        while (first < table->rowCount() && table->isRowHidden(first))
            ++first;
        // When the current row got hidden, the first shown row becomes current. The grid's row
        // numbers are one above the table's, so table row 0 is passed as 1, and 0 is passed when
        // no row is shown.
        grid.setCurrentRow(first < table->rowCount() ? first + 1 : 0);
    }
    return count;
}

} // namespace dw
