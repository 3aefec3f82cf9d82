/*
 * Helpers over TableGrid, where row 0 holds the column captions and data rows start at 1.
 */
#include "shell/LibraryGrids.h"

#include "shell/TableGrid.h"

#include <QDir>

namespace dw {

void setGridColumns(TableGrid& grid, std::initializer_list<GridColumn> columns)
{
    // Back to the caption row alone, dropping every data row.
    grid.setRowCount(1);
    grid.setColumnCount(int(columns.size()));
    int c = 0;
    for (const GridColumn& column : columns) {
        grid.setCellProperty(Grid::CellText, 0, c, QLatin1String(column.caption));
        grid.setColumnKey(c, QLatin1String(column.key));
        grid.setColumnHidden(c, column.hidden);
        ++c;
    }
}

// The row is appended with the first cell's text, then each cell is set up to the grid's column
// count. Extra cells are dropped, and columns without a cell keep what AppendRow gave them.
int appendGridRow(TableGrid& grid, const QVariantList& cells)
{
    grid.AppendRow(cells.value(0).toString());
    const int row = grid.RowCount() - 1;
    for (int c = 0; c < cells.size() && c < grid.ColumnCount(); ++c)
        grid.setCellProperty(Grid::CellText, row, c, cells[c]);
    return row;
}

QString gridText(const TableGrid& grid, int row, const char* key)
{
    return grid.CellProperty(Grid::CellText, row, grid.ColumnIndexOfKey(QLatin1String(key))).toString();
}

// Three spaces separate the date from the path, and the path uses the platform's separators.
QString entryName(const BackupEntry& entry)
{
    return QStringLiteral("%1   %2").arg(entry.backupDate(), QDir::toNativeSeparators(entry.path));
}

} // namespace dw
