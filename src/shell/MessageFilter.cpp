/*
 * Hides the message-grid rows that do not match the criteria and reports how many rows are shown.
 * The grid's model gets the five columns to check, a per-row test that feeds their text to a
 * MessageMatcher, and a match flag per source position when its source is a MatchingRows. Empty
 * criteria clear the filter instead. If the filter hid the current row, the first row still shown
 * becomes current.
 */
#include "shell/MessageFilter.h"

#include "shell/TableGrid.h"
#include "platform/GridModel.h"

namespace dw {

FilterCount applyMessageFilter(TableGrid& grid, const MessageCriteria& criteria)
{
    GridModel* model = grid.model();
    // Grid rows count from 1, so any value below 1 means there is no current row; rowOfViewRow is
    // 0-based, hence the +1 below.
    const bool hadCurrent = grid.CurrentRow() >= 1;
    if (criteria.isEmpty()) {
        model->filter({}, nullptr);
    } else {
        const auto column = [&](const char* key) { return grid.ColumnIndexOfKey(QLatin1String(key)); };
        const int caller = column("CallerANI");
        const int fromAddress = column("FromAddress");
        const int fromName = column("FromDisplayName");
        const int subject = column("Subject");
        const int arrival = column("ArrivalTime");
        const MessageMatcher matcher(criteria);
        auto* store = dynamic_cast<MatchingRows*>(model->source());
        model->filter(
            {caller, fromAddress, fromName, subject, arrival},
            [&](const GridRowCells& cells) {
                // A column whose key the grid lacks comes back as -1, and this lambda then yields
                // an empty string instead of indexing out of range.
                const auto text = [&cells](int c) { return c >= 0 && c < cells.size() ? cells[c].text : QString(); };
                return matcher.matches(text(caller), text(fromAddress), text(fromName), text(subject), text(arrival));
            },
            store ? store->matching(criteria) : std::vector<bool>());
    }
    // The current row went with the filter: the first row still shown takes its place.
    if (hadCurrent && grid.CurrentRow() < 1 && model->shownRows() > 0)
        grid.setCurrentRow(model->rowOfViewRow(0) + 1);
    return {model->shownRows(), model->rows()};
}

} // namespace dw
