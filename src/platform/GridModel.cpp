/*
 * The grid's rows are positions in m_cells. m_order maps grid rows to positions, and m_shown maps
 * view rows to ascending grid rows. Sorting rewrites m_order and filtering rewrites m_passes; both
 * rebuild m_shown inside relayout, so persistent indexes follow their rows. Source rows are
 * fetched a page at a time through rowAt and load and kept in a bounded first-in, first-out cache,
 * while rows that were written or appended stay pinned through m_written. Work on a whole column
 * (sort, filter, columnTexts) goes through forEachRow, which scans the source for unwritten rows
 * and then adds the written ones from memory.
 */
#include "platform/GridModel.h"

#include <QBrush>
#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace dw {

namespace {

// Returned for reads outside the rows or columns: empty text, no sort value, check state -1.
const GridCell NoCell;

// Cells sort by what they show: dates as dates, flag cells (no text) by their check state, text
// without regard to letter case. A date sorts by its "yyyy-MM-dd HH:mm:ss" text, whether the cell
// holds it as a date-time or as that text.
struct SortKey {
    bool date = false;
    QString text;
    int checked = 0;
};

SortKey sortKeyOf(const GridCell& cell)
{
    // A cell without a sort value keys on its text and check state. A state of -1 (no box) is
    // clamped to 0, so it sorts like an unchecked box.
    if (!cell.sortValue.isValid())
        return {false, cell.text, std::max<int>(cell.checked, 0)};
    if (cell.sortValue.typeId() == QMetaType::QDateTime)
        return {true, cell.sortValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 0};
    return {true, cell.sortValue.toString(), 0};
}

bool keyLess(const SortKey& a, const SortKey& b)
{
    // Only two dates compare as raw strings. A date against a non-date falls through to text
    // compared without regard to case.
    if (a.date && b.date)
        return a.text < b.text;
    if (a.text.isEmpty() && b.text.isEmpty())
        return a.checked < b.checked;
    return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setColumns(int count)
{
    count = std::max(count, 0);
    // The header and key vectors change together inside the column notifications. Rows are not
    // resized here; their cells are padded when they are loaded or written.
    if (count > columns()) {
        beginInsertColumns({}, columns(), count - 1);
        m_header.resize(count);
        m_keys.resize(count);
        endInsertColumns();
    } else if (count < columns()) {
        beginRemoveColumns({}, count, columns() - 1);
        m_header.resize(count);
        m_keys.resize(count);
        endRemoveColumns();
    }
}

void GridModel::setRows(int count)
{
    count = std::max(count, 0);
    // Zero drops everything, including the source, the filter, the cache and the order. The view
    // is told only if rows were shown.
    if (count == 0) {
        if (!m_shown.empty()) {
            beginRemoveRows({}, 0, shownRows() - 1);
            m_shown.clear();
            endRemoveRows();
        }
        m_source.reset();
        m_sourceRows = 0;
        m_cells.clear();
        m_written.clear();
        m_cachedRows.clear();
        m_order.clear();
        m_passes.clear();
        return;
    }
    // Growing appends empty written rows one at a time, each inside its own insert notification.
    while (rows() < count)
        appendRow(QString());
    if (rows() > count) {
        // The last rows in grid order go; their positions stay unused until the next fill.
        const auto firstGone = std::lower_bound(m_shown.begin(), m_shown.end(), count);
        const int firstView = int(firstGone - m_shown.begin());
        if (firstView < shownRows()) {
            beginRemoveRows({}, firstView, shownRows() - 1);
            m_shown.erase(firstGone, m_shown.end());
            m_order.resize(size_t(count));
            endRemoveRows();
        } else {
            m_order.resize(size_t(count));
        }
    }
}

void GridModel::appendRow(const QString& firstCell)
{
    // The new position is the next slot in m_cells, after the source rows and any earlier appended
    // rows. The row goes to the end of the grid order even after a sort.
    const int position = int(m_cells.size());
    GridRowCells row(columns());
    if (!row.isEmpty())
        row[0].text = firstCell;
    beginInsertRows({}, shownRows(), shownRows());
    m_cells.push_back(std::move(row));
    m_written.push_back(true);
    // While a filter is set, an appended row passes it, so it is always shown.
    if (!m_passes.empty())
        m_passes.push_back(true);
    m_order.push_back(position);
    // The new grid row is the largest yet, so pushing it keeps m_shown ascending.
    m_shown.push_back(rows() - 1);
    endInsertRows();
}

void GridModel::setSource(std::shared_ptr<GridRowSource> source)
{
    // setRows(0) removes the old rows, with their notifications, before the new ones are
    // announced.
    setRows(0);
    const int count = source ? source->rowCount() : 0;
    if (count > 0)
        beginInsertRows({}, 0, count - 1);
    m_source = std::move(source);
    m_sourceRows = count;
    // Source rows start as empty vectors, which means not in memory. The order and the shown list
    // both start as 0 to count - 1.
    m_cells.assign(size_t(count), GridRowCells());
    m_written.assign(size_t(count), false);
    m_order.resize(size_t(count));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_shown = m_order;
    if (count > 0)
        endInsertRows();
}

void GridModel::load(const std::vector<int>& positions)
{
    std::vector<int> missing;
    // Only source positions still empty are requested; appended and already cached rows are
    // skipped.
    for (const int position : positions)
        if (position < m_sourceRows && m_cells[size_t(position)].isEmpty())
            missing.push_back(position);
    if (missing.empty() || !m_source)
        return;
    // The callback ignores positions outside the source and rows written in the meantime, so a
    // read never overwrites a local edit.
    m_source->read(missing, [this](int position, GridRowCells&& cells) {
        if (position >= 0 && position < m_sourceRows && !m_written[size_t(position)])
            m_cells[size_t(position)] = std::move(cells);
    });
    for (const int position : missing) {
        GridRowCells& row = m_cells[size_t(position)];
        // A row the source no longer has shows empty cells rather than being asked for again.
        if (row.size() < columns())
            row.resize(columns());
        // Every requested position joins the cache queue, including a row the source did not
        // return.
        m_cachedRows.push_back(position);
    }
    // The oldest loaded rows are emptied first, up to 64 × 32 = 2048 kept. A written row leaves
    // the queue but keeps its cells.
    while (int(m_cachedRows.size()) > CachedRowsLimit) {
        const int oldest = m_cachedRows.front();
        m_cachedRows.pop_front();
        if (!m_written[size_t(oldest)])
            m_cells[size_t(oldest)] = GridRowCells();
    }
}

const GridRowCells& GridModel::rowAt(int at, bool viewRow)
{
    // viewRow decides whether `at` counts view rows (through m_shown) or grid rows; either way
    // m_order gives the position.
    const auto positionOf = [&](int i) { return m_order[size_t(viewRow ? m_shown[size_t(i)] : i)]; };
    const int position = positionOf(at);
    if (position < m_sourceRows && m_cells[size_t(position)].isEmpty()) {
        // The page around it, the way a view or a reader walks the rows.
        const int first = at - at % PageRows;
        // With at 130 the page starts at 128 and covers entries 128 to 191, cut off at the last
        // row that exists.
        std::vector<int> page;
        for (int i = first; i < std::min(first + PageRows, viewRow ? shownRows() : rows()); ++i)
            page.push_back(positionOf(i));
        load(page);
    }
    // The reference points into m_cells, so it lasts only until rows are appended or the row is
    // evicted.
    return m_cells[size_t(position)];
}

GridCell GridModel::cell(int row, int column)
{
    // A row outside the grid gives NoCell rather than throwing, and so does a column past the
    // row's length.
    if (row < 0 || row >= rows())
        return NoCell;
    const GridRowCells& cells = rowAt(row, false);
    return column >= 0 && column < cells.size() ? cells[column] : NoCell;
}

void GridModel::writeCell(int row, int column, const std::function<void(GridCell&)>& change)
{
    // m_order.at throws for a bad row. rowAt loads the page first, so an edited row keeps the
    // source's other cells rather than starting empty.
    const int position = m_order.at(size_t(row));
    rowAt(row, false);
    GridRowCells& cells = m_cells[size_t(position)];
    if (cells.size() < columns())
        cells.resize(columns());
    // The row is marked written before the change, so later reads, scans and evictions leave it
    // alone.
    m_written[size_t(position)] = true;
    change(cells[column]);
    // Only a row that is shown sends a change to the view.
    if (const int viewRow = viewRowOf(row); viewRow >= 0)
        Q_EMIT dataChanged(index(viewRow, column), index(viewRow, column));
}

void GridModel::forEachRow(const QList<int>& columns, const GridRowSource::Take& take, bool writtenOnly)
{
    // The source supplies its unwritten rows with only the requested columns. Written rows follow
    // as copies from memory, so take sees each position at most once.
    if (m_source && !writtenOnly)
        m_source->scan(columns, [&](int position, GridRowCells&& cells) {
            if (position >= 0 && position < m_sourceRows && !m_written[size_t(position)])
                take(position, std::move(cells));
        });
    for (size_t position = 0; position < m_cells.size(); ++position)
        if (m_written[position])
            take(int(position), GridRowCells(m_cells[position]));
}

std::vector<GridCell> GridModel::columnCells(int column)
{
    // The result is indexed by position, including positions cut off by setRows. Rows that are not
    // supplied stay as default cells.
    std::vector<GridCell> cells(m_cells.size());
    if (column < 0 || column >= columns())
        return cells;
    forEachRow({column}, [&](int position, GridRowCells&& row) {
        if (column < row.size())
            cells[size_t(position)] = std::move(row[column]);
    });
    return cells;
}

void GridModel::rebuildShown()
{
    m_shown.clear();
    // Walking grid rows in order keeps m_shown ascending, which the binary search in viewRowOf
    // needs.
    for (int row = 0; row < rows(); ++row)
        if (m_passes.empty() || m_passes[size_t(m_order[size_t(row)])])
            m_shown.push_back(row);
}

void GridModel::relayout(const std::function<void()>& change)
{
    Q_EMIT layoutAboutToBeChanged();
    // Each persistent index is remembered by its row's position, because grid and view rows move
    // during the change.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> positions;
    for (const QModelIndex& index : before)
        positions.push_back(index.isValid() ? m_order[size_t(m_shown[size_t(index.row())])] : -1);
    change();
    // The inverse of the new m_order, used to find each remembered position's new grid row.
    std::vector<int> rowOfPosition(m_cells.size(), -1);
    for (int row = 0; row < rows(); ++row)
        rowOfPosition[size_t(m_order[size_t(row)])] = row;
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        // A row the new filter hides maps to an invalid index, so it leaves the current row and
        // the selection.
        const int viewRow = positions[size_t(i)] < 0 ? -1 : viewRowOf(rowOfPosition[size_t(positions[size_t(i)])]);
        after.append(viewRow < 0 ? QModelIndex() : index(viewRow, before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columns())
        return;
    std::vector<SortKey> keys;
    keys.reserve(m_cells.size());
    // Keys are stored by position, so the comparator looks them up through m_order's entries and
    // reads no cells while sorting.
    for (const GridCell& cell : columnCells(column))
        keys.push_back(sortKeyOf(cell));
    relayout([&] {
        // Descending swaps the arguments instead of negating the result. Tied rows therefore keep
        // their earlier order in both directions.
        if (order == Qt::AscendingOrder)
            std::stable_sort(m_order.begin(), m_order.end(),
                             [&](int a, int b) { return keyLess(keys[size_t(a)], keys[size_t(b)]); });
        else
            std::stable_sort(m_order.begin(), m_order.end(),
                             [&](int a, int b) { return keyLess(keys[size_t(b)], keys[size_t(a)]); });
        // The filter stays in force; the shown rows are listed again in the new order.
        rebuildShown();
    });
}

void GridModel::filter(const QList<int>& columns, const std::function<bool(const GridRowCells&)>& keep,
                       std::vector<bool> sourcePasses)
{
    std::vector<bool> passes;
    if (keep) {
        // The source's verdicts are used only when there is exactly one per source row. forEachRow
        // then visits written rows only, and keep decides just those.
        const bool fromSource = m_source && sourcePasses.size() == size_t(m_sourceRows);
        passes = fromSource ? std::move(sourcePasses) : std::vector<bool>();
        // Positions that no row reaches stay false, that is hidden.
        passes.resize(m_cells.size(), false);
        forEachRow(columns, [&](int position, GridRowCells&& cells) { passes[size_t(position)] = keep(cells); },
                   fromSource);
    }
    // With no keep, passes stays empty, which means no filter, so rebuildShown shows every row.
    relayout([&] {
        m_passes = std::move(passes);
        rebuildShown();
    });
}

int GridModel::viewRowOf(int row) const
{
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), row);
    // A binary search over the ascending m_shown; a row that is not found gives -1.
    return at != m_shown.end() && *at == row ? int(at - m_shown.begin()) : -1;
}

QStringList GridModel::columnTexts(int column, bool shownOnly)
{
    const std::vector<GridCell> cells = columnCells(column);
    QStringList texts;
    // Cells are indexed by position, so both loops go through m_order to list the texts in grid
    // row order.
    if (shownOnly)
        for (const int row : m_shown)
            texts.append(cells[size_t(m_order[size_t(row)])].text);
    else
        for (const int position : m_order)
            texts.append(cells[size_t(position)].text);
    return texts;
}

void GridModel::setRowMarks(int column, const QHash<QString, RowMark>& marks)
{
    m_markColumn = column;
    m_marks = marks;
    // Marks affect only the background and the tooltip, so only those roles are refreshed, for
    // every shown cell.
    if (shownRows() > 0 && columns() > 0)
        Q_EMIT dataChanged(index(0, 0), index(shownRows() - 1, columns() - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownRows();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shownRows() || index.column() >= columns())
        return QVariant();
    // Reading a row the view asks for fills the cache: that is the point of the model.
    auto* self = const_cast<GridModel*>(this);
    const GridRowCells& row = self->rowAt(index.row(), true);
    const GridCell& cell = index.column() < row.size() ? row[index.column()] : NoCell;
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::CheckStateRole:
        // A check state of -1 means no box, so no CheckStateRole value is given.
        return cell.checked < 0 ? QVariant() : QVariant(cell.checked ? Qt::Checked : Qt::Unchecked);
    case Qt::BackgroundRole:
    case Qt::ToolTipRole: {
        // The tint and tip come from the row's text in the mark column, looked up among the marks.
        // A row too short for that column has no mark.
        if (m_markColumn < 0 || m_markColumn >= row.size())
            return QVariant();
        const auto mark = m_marks.constFind(row[m_markColumn].text);
        if (mark == m_marks.constEnd())
            return QVariant();
        return role == Qt::ToolTipRole ? QVariant(mark->tip) : QVariant(QBrush(mark->tint));
    }
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns())
        return QVariant();
    // Only the header's text is offered; its sort value and check state are not used here.
    if (role == Qt::DisplayRole)
        return m_header[section].text;
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    // The grids are read-only: a check box shows a stored flag, the user does not toggle it.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace dw
