/*
 * Drives TableGrid over a QTableView: row 0 is the header, data rows start at 1, and a current row
 * below 1 means none. Column keys map to indexes, cell properties are read and written by kind,
 * row and column, and reading a row outside the grid throws Failure.
 */
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"

#include "TestContext.h"

#include <QTableView>

#include <gtest/gtest.h>

using namespace dw;

TEST(TableGrid, RowsColumnsKeysAndCurrentRow)
{
    test::application();
    QTableView table;
    TableGrid grid(&table);
    int rowChanges = 0;
    // Counts current-row notifications so the test can see that appending the first row moves the
    // current row exactly once.
    grid.onCurrentRowChanged = [&] { ++rowChanges; };
    grid.setColumnCount(3);
    grid.setColumnKey(2, "Key");
    EXPECT_EQ(grid.ColumnIndexOfKey("Key"), 2);
    EXPECT_EQ(grid.ColumnIndexOfKey("Missing"), -1);
    // An empty grid still counts its header row.
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_LT(grid.CurrentRow(), 1);

    grid.AppendRow("first");
    grid.AppendRow("second");
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.CurrentRow(), 1); // the first row appended to an empty grid becomes current
    EXPECT_EQ(rowChanges, 1);
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 2, 0).toString(), "second");

    grid.setCurrentRow(2);
    EXPECT_EQ(grid.CurrentRow(), 2);
    grid.setCurrentRow(0);
    // Row 0 is the header, so asking for it leaves no data row current.
    EXPECT_LT(grid.CurrentRow(), 1);

    grid.setRowCount(1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.ColumnIndexOfKey("Key"), 2); // the header row stays
    EXPECT_THROW(grid.CellProperty(Grid::CellText, 1, 0), Failure);
}

TEST(TableGrid, CheckCellsAndHiddenColumnsKeepTheirValues)
{
    test::application();
    QTableView table;
    TableGrid grid(&table);
    grid.setColumnCount(2);
    grid.AppendRow("xxx");
    grid.setColumnHidden(0, true);
    EXPECT_TRUE(grid.ColumnHidden(0));
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 1, 0).toString(), "xxx");

    grid.setCellProperty(Grid::CellChecked, 1, 1, true);
    EXPECT_EQ(grid.CellProperty(Grid::CellChecked, 1, 1).toInt(), 1);
    grid.setCellProperty(Grid::CellChecked, 1, 1, false);
    EXPECT_EQ(grid.CellProperty(Grid::CellChecked, 1, 1).toInt(), 0);
    // Writing 0 as the check of a text cell gives it a check state without touching its text.
    grid.setCellProperty(Grid::CellChecked, 1, 0, 0);
    EXPECT_EQ(grid.CellProperty(Grid::CellChecked, 1, 0).toInt(), 0);
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 1, 0).toString(), "xxx"); // check state and text coexist
    // Flags shown from the store are not for the user to change.
    EXPECT_FALSE(table.model()->flags(table.model()->index(0, 1)) & Qt::ItemIsUserCheckable);

    // An invalid QVariant written as text reads back as an empty string.
    grid.setCellProperty(Grid::CellText, 1, 1, QVariant());
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 1, 1).toString(), "");
}
