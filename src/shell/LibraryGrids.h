#pragma once
// What the library's windows share: lists filled row by row from a table of columns, and how an
// entry of the library is named to the user.

#include "library/BackupLibrary.h"

#include <QVariantList>

#include <initializer_list>

namespace dw {

class TableGrid;

struct GridColumn {
    const char* key;
    const char* caption;
    bool hidden = false;
};

// The grid's columns: header captions, keys, the hidden ones hidden; no data rows.
void setGridColumns(TableGrid& grid, std::initializer_list<GridColumn> columns);
// Appends a data row with these cells, column by column (a date-time sorts as a date); returns its row.
int appendGridRow(TableGrid& grid, const QVariantList& cells);
// The text of a cell of the row, by the column's key.
QString gridText(const TableGrid& grid, int row, const char* key);

// An entry as the user picks it: its backup date and its path.
QString entryName(const BackupEntry& entry);

} // namespace dw
