#pragma once
// The grid interface drawn by Qt Widgets.

#include "platform/Grid.h"

#include <QList>

class QTableView;

namespace dw {

class GridModel;

// The grid on a QTableView over a GridModel: row 0 is the view's horizontal header, grid row r >= 1
// is the model's data row r - 1. A filter hides rows from the view without renumbering them, so the
// grid's rows and RowCount stay those of the whole list.
class TableGrid : public Grid {
public:
    explicit TableGrid(QTableView* view);
    QTableView* view() const { return m_view; }
    GridModel* model() const { return m_model; }

    int RowCount() const override;
    void setRowCount(int rows) override;
    int ColumnCount() const override;
    void setColumnCount(int columns) override;
    int CurrentRow() const override;
    void setCurrentRow(int row) override;
    int DrawMode() const override { return m_drawMode; }
    void setDrawMode(int mode) override;
    void AppendRow(const QString& text) override;
    void setRows(std::shared_ptr<GridRowSource> rows) override;
    void FitColumns(int first, int last) override;
    QVariant CellProperty(int selector, int row, int column) const override;
    void setCellProperty(int selector, int row, int column, const QVariant& value) override;
    QString ColumnKey(int column) const override;
    void setColumnKey(int column, const QString& key) override;
    int ColumnIndexOfKey(const QString& key) const override;
    bool ColumnHidden(int column) const override;
    void setColumnHidden(int column, bool hidden) override;

    // Whether the filter lets the data row show.
    bool RowShown(int row) const;
    // The data rows the user selected, in grid order.
    QList<int> SelectedRows() const;
    // The first data row whose cell in the column holds the text, letter case ignored; 0 when none.
    int RowWithText(int column, const QString& text) const;
    // Scrolls the current row into view.
    void showCurrentRow(bool centred = false);

private:
    void checkCell(int row, int column) const;

    QTableView* m_view;
    GridModel* m_model;
    int m_drawMode = DrawOn;
};

} // namespace dw
