#pragma once
// A click on a column header sorts the grid's rows by that column; a second click on the same column
// sorts the other way. Rows move with their cells, so the current row stays the row the user sees
// selected and every operation reading it by row number reads that row.

#include <QObject>

namespace dw {

class TableGrid;

class GridSorting : public QObject {
public:
    explicit GridSorting(TableGrid& grid);

    void sortBy(int column, Qt::SortOrder order);
    // After a refill (rows come in the store's order): sorts them as the user last asked.
    void reapply();
    // Forgets the order (the rows stay as they are).
    void forget();

private:
    TableGrid& m_grid;
    int m_column = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

} // namespace dw
