#pragma once
// The rows and cells behind a grid. Rows are written one by one (AppendRow, CellProperty), or served
// by a row source that reads a page of rows when they are first needed: a list of any length then
// costs its row keys plus the rows in view. Rows can be sorted by a column and narrowed by a filter.
// Grid rows (from 0 here) follow the sorted order and count every row; the view shows the rows that
// pass the filter, in that order.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace dw {

struct GridCell {
    QString text;
    QVariant sortValue;        // a date (a date-time, or its "yyyy-MM-dd HH:mm:ss" text): sorts as a date
    signed char checked = -1;  // check state: -1 none, 0 not checked, 1 checked
};
using GridRowCells = QVector<GridCell>;

// Rows kept elsewhere. Positions run from 0 in the source's own order.
class GridRowSource {
public:
    using Take = std::function<void(int position, GridRowCells&& cells)>;
    virtual ~GridRowSource() = default;
    virtual int rowCount() const = 0;
    // Every cell of the rows at these positions; a row not taken shows empty cells.
    virtual void read(const std::vector<int>& positions, const Take& take) = 0;
    // The cells of these columns of every row (the other cells stay empty).
    virtual void scan(const QList<int>& columns, const Take& take) = 0;
};

class GridModel : public QAbstractTableModel {
public:
    // Rows read from a source at a time, and how many such rows are kept at most.
    static constexpr int PageRows = 64;
    static constexpr int CachedRowsLimit = 32 * PageRows;

    explicit GridModel(QObject* parent);

    int columns() const { return int(m_header.size()); }
    void setColumns(int count);
    GridCell& header(int column) { return m_header[column]; }
    const GridCell& header(int column) const { return m_header[column]; }
    QString key(int column) const { return m_keys.value(column); }
    void setKey(int column, const QString& key) { m_keys[column] = key; }

    // Data rows, shown or not.
    int rows() const { return int(m_order.size()); }
    // Removes every row (and the source) for 0; appends empty rows or drops the last ones otherwise.
    void setRows(int count);
    void appendRow(const QString& firstCell);
    // Replaces every row by the source's rows, in its order; filter and sort start afresh.
    void setSource(std::shared_ptr<GridRowSource> source);
    GridRowSource* source() const { return m_source.get(); }

    // A cell of a data row (from 0); read from the source when it is not in memory.
    GridCell cell(int row, int column);
    // Changes a cell and keeps the row in memory from then on.
    void writeCell(int row, int column, const std::function<void(GridCell&)>& change);

    // Stable: rows that compare equal keep their order. The view's current row and selection stay
    // on their rows.
    void sort(int column, Qt::SortOrder order) override;
    // Shows only the rows for which keep is true, given the cells of these columns; no keep shows
    // every row. Where the source tells which of its rows pass (sourcePasses, by position), keep is
    // asked only about rows written here. The view's current row and selection stay on their rows
    // while they are shown.
    void filter(const QList<int>& columns, const std::function<bool(const GridRowCells&)>& keep,
                std::vector<bool> sourcePasses = {});
    int shownRows() const { return int(m_shown.size()); }
    // The view row of a data row; -1 when the filter hides it.
    int viewRowOf(int row) const;
    int rowOfViewRow(int viewRow) const { return m_shown.at(size_t(viewRow)); }

    // The texts of one column, in grid row order, of every row or of the shown ones.
    QStringList columnTexts(int column, bool shownOnly);
    // A row's mark: its tint and tooltip.
    struct RowMark {
        QString tip;
        QColor tint;
    };
    // Rows whose text in the column is a key of marks are tinted and carry the tip.
    void setRowMarks(int column, const QHash<QString, RowMark>& marks);
    // Rows of the source held in memory now (the cache is bounded by CachedRowsLimit).
    int cachedRows() const { return int(m_cachedRows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Makes sure the rows at these positions are in memory.
    void load(const std::vector<int>& positions);
    // The row at entry `at` of the grid rows (or of the view rows), its page read when it is not in memory.
    const GridRowCells& rowAt(int at, bool viewRow);
    // One column's cells of every position.
    std::vector<GridCell> columnCells(int column);
    void forEachRow(const QList<int>& columns, const GridRowSource::Take& take, bool writtenOnly = false);
    void rebuildShown();
    // Runs a change of order or filter, keeping persistent indexes (current row, selection) on their rows.
    void relayout(const std::function<void()>& change);

    QVector<GridCell> m_header;
    QVector<QString> m_keys;
    std::shared_ptr<GridRowSource> m_source;
    int m_sourceRows = 0;
    // By position: the source's rows first, then appended ones. An empty row is not in memory.
    std::vector<GridRowCells> m_cells;
    std::vector<bool> m_written;     // rows written or appended: never dropped from memory
    std::deque<int> m_cachedRows;    // positions read from the source, oldest first
    std::vector<int> m_order;        // grid row -> position
    std::vector<int> m_shown;        // view row -> grid row, ascending
    std::vector<bool> m_passes;      // by position; empty when no filter is set
    int m_markColumn = -1;
    QHash<QString, RowMark> m_marks;
};

} // namespace dw
