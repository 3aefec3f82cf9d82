#pragma once
// The grid every list of the program is shown in: rows and columns from 0, row 0 the one fixed header
// row, data rows 1 to RowCount - 1, columns found again by key.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dw {

class GridRowSource;

class Grid {
public:
    // CellProperty selectors.
    static constexpr int CellText = 0;
    static constexpr int CellChecked = 5;
    // DrawMode values.
    static constexpr int DrawSuspended = 0;
    static constexpr int DrawOn = 2;

    virtual ~Grid() = default;

    // Rows including the header row; writing 1 removes every data row.
    virtual int RowCount() const = 0;
    virtual void setRowCount(int rows) = 0;
    virtual int ColumnCount() const = 0;
    virtual void setColumnCount(int columns) = 0;
    // Below 1: no data row selected (with no row selected, no row counts as current). Writing 0
    // makes the header row current.
    virtual int CurrentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;
    virtual int DrawMode() const = 0;
    virtual void setDrawMode(int mode) = 0;
    // Adds a row at the end whose first cell holds the text. The first data row appended to a grid
    // with only its header row becomes current.
    virtual void AppendRow(const QString& text) = 0;
    // Replaces every data row by the source's rows, read when they are shown or asked for; the
    // first becomes current, as with appended rows.
    virtual void setRows(std::shared_ptr<GridRowSource> rows) = 0;
    virtual void FitColumns(int first, int last) = 0;
    // Selector CellText: the cell's text (any value, shown as text). Selector CellChecked: the check
    // state, 0 or 1 (writing true or false sets it).
    virtual QVariant CellProperty(int selector, int row, int column) const = 0;
    virtual void setCellProperty(int selector, int row, int column, const QVariant& value) = 0;
    virtual QString ColumnKey(int column) const = 0;
    virtual void setColumnKey(int column, const QString& key) = 0;
    // -1 when no column carries the key.
    virtual int ColumnIndexOfKey(const QString& key) const = 0;
    virtual bool ColumnHidden(int column) const = 0;
    virtual void setColumnHidden(int column, bool hidden) = 0;

    // Notifications.
    std::function<void()> onCurrentRowChanged;
    std::function<void()> onDoubleClick;
};

} // namespace dw
