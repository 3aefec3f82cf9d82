/*
 * Keeps one QTableWidget sorted by a clicked column. A click on the column already sorted
 * ascending turns it descending; any other click sorts ascending. The column and order are
 * remembered so reapply can sort again, and forget drops them.
 */
#include "browse/GridSorting.h"

#include <QHeaderView>
#include <QTableWidget>

namespace dw {

GridSorting::GridSorting(QTableWidget* table) : QObject(table), m_table(table)
{
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        sortBy(column, column == m_column && m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

void GridSorting::sortBy(int column, Qt::SortOrder order)
{
    m_column = column;
    m_order = order;
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSortIndicator(column, order);
    m_table->sortItems(column, order);
    // Brings the current row back into view after sorting moves it.
    if (m_table->currentRow() >= 0)
        m_table->scrollToItem(m_table->currentItem());
}

void GridSorting::reapply()
{
    if (m_column >= 0)
        sortBy(m_column, m_order);
}

void GridSorting::forget()
{
    m_column = -1;
    m_table->horizontalHeader()->setSortIndicatorShown(false);
}

} // namespace dw
