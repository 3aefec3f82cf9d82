#pragma once
// The main window with a library of generated nightly backups (../library/LibrarySeries.h): what the
// windows of the library are tested on.
#include "../library/LibrarySeries.h"

#include "library/BackupLibrary.h"
#include "shell/LibraryGrids.h"
#include "shell/LibraryWindows.h"
#include "shell/TableGrid.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QTableView>

namespace dw::test {

class LibraryWindowTest : public ::testing::Test {
protected:
    QString catalog() const { return BackupLibrary::catalogPath(t.ctx.folders()); }
    qint64 numberOf(int night) { return BackupLibrary(catalog()).resolve(series.paths[night])->number; }
    // The texts of a grid's column, data rows in order.
    static QStringList column(const TableGrid& grid, const char* key)
    {
        QStringList texts;
        for (int row = 1; row < grid.RowCount(); ++row)
            texts << gridText(grid, row, key);
        return texts;
    }
    // Selects the data rows whose column holds one of the texts (and only those).
    static void selectRows(TableGrid& grid, const char* key, const QStringList& texts)
    {
        QTableView* table = grid.view();
        table->clearSelection();
        for (int row = 1; row < grid.RowCount(); ++row)
            if (texts.contains(gridText(grid, row, key)))
                table->selectionModel()->select(table->model()->index(row - 1, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QApplication& app = application();
    TestContext t;
    LibrarySeries series{t};
    frmMain window{t.ctx};
    LibraryWindows& library = *window.library;
};

} // namespace dw::test
