/*
 * Keeps the sort column and order, shows them as the header's sort indicator and has the grid's
 * model sort its rows. A header click sorts descending only when that same column was last sorted
 * ascending; any other click sorts ascending. reapply repeats the remembered sort, and forget sets
 * the column to -1 so reapply does nothing until the next sortBy.
 */
#include "shell/GridSorting.h"

#include "shell/TableGrid.h"
#include "platform/GridModel.h"

#include <QHeaderView>
#include <QTableView>

namespace dw {

GridSorting::GridSorting(TableGrid& grid) : QObject(grid.view()), m_grid(grid)
{
    QHeaderView* header = m_grid.view()->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        sortBy(column, column == m_column && m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

void GridSorting::sortBy(int column, Qt::SortOrder order)
{
    m_column = column;
    m_order = order;
    QHeaderView* header = m_grid.view()->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
    m_grid.model()->sort(column, order);
    // Row 0 holds the captions, so only a data row (1 or more) is brought back into view after the
    // sort.
    if (m_grid.CurrentRow() >= 1)
        m_grid.showCurrentRow();
}

void GridSorting::reapply()
{
    if (m_column >= 0)
        sortBy(m_column, m_order);
}

void GridSorting::forget()
{
    m_column = -1;
    m_grid.view()->horizontalHeader()->setSortIndicatorShown(false);
}

} // namespace dw
