/*
 * TableGrid implements Grid on a QTableWidget. Grid row 0 is the widget's horizontal header and
 * grid row r is widget row r - 1, so row counts and the current row are shifted by one in each
 * direction. Data cells are GridItem objects that sort by date, check state or case-insensitive
 * text, and a delegate centres the box of a text-less flag cell. Widget signals are forwarded to
 * the onCurrentRowChanged and onDoubleClick callbacks. A row or column outside the grid makes the
 * cell accessors throw Failure 381.
 */
#include "platform/Grid.h"

#include "platform/ErrorReport.h"
#include "platform/ValueText.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace dw {

namespace {
// The role under which a header item keeps its column key, apart from the text it shows.
constexpr int KeyRole = Qt::UserRole + 1;
// A cell's value where its text does not sort as the value does (dates).
constexpr int SortValueRole = Qt::UserRole + 2;

// Cells sort by what they show: flag cells by their check state, dates as dates, text without
// regard to letter case.
class GridItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Two cells that both carry a sort value compare as date-times. Two empty-text cells compare
    // by check state: Unchecked is 0 and Checked is 2, so unchecked flags come first when
    // ascending. Everything else, including a date against a non-date, compares text without case,
    // so "apple" sorts before "Banana".
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(SortValueRole);
        const QVariant theirs = other.data(SortValueRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toDateTime() < theirs.toDateTime();
        if (text().isEmpty() && other.text().isEmpty())
            return data(Qt::CheckStateRole).toInt() < other.data(Qt::CheckStateRole).toInt();
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// The widget has no header item for a column until one is set, so one is created on first use and
// handed to the table.
QTableWidgetItem* headerItem(QTableWidget* table, int column)
{
    QTableWidgetItem* item = table->horizontalHeaderItem(column);
    if (!item) {
        item = new QTableWidgetItem(QString());
        table->setHorizontalHeaderItem(column, item);
    }
    return item;
}
// A cell that holds only a check state (a flag column) shows its box in the middle of the cell.
class CheckCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A cell with text, or with no check state at all, is painted the usual way. Only a
        // text-less flag cell takes the path below.
        if (!index.data(Qt::CheckStateRole).isValid() || !index.data(Qt::DisplayRole).toString().isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        // The indicator rectangle the style would use is moved to the cell's centre and becomes
        // the only area drawn for the box.
        QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        box.moveCenter(opt.rect.center());
        opt.rect = box;
        // Focus is removed from the state so that no focus frame is drawn around the lone box. On
        // or Off follows the stored check state.
        opt.state = (opt.state & ~QStyle::State_HasFocus)
                  | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &opt, painter, opt.widget);
    }
};
} // namespace

TableGrid::TableGrid(QTableWidget* table) : m_table(table)
{
    m_table->verticalHeader()->hide();
    m_table->setItemDelegate(new CheckCellDelegate(m_table));
    // One line of text per row, as dense as a list of records wants.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The callback runs only when the row changes, not when the current column moves within the
    // same row.
    QObject::connect(m_table, &QTableWidget::currentCellChanged, m_table,
                     [this](int row, int, int previousRow, int) {
                         if (row != previousRow && onCurrentRowChanged)
                             onCurrentRowChanged();
                     });
    QObject::connect(m_table, &QTableWidget::cellDoubleClicked, m_table, [this](int, int) {
        if (onDoubleClick)
            onDoubleClick();
    });
    // A double click on the header row is a double click with the header row current.
    QObject::connect(m_table->horizontalHeader(), &QHeaderView::sectionDoubleClicked, m_table, [this](int) {
        // setCurrentRow(0) clears the current cell and the selection, so a handler reads
        // CurrentRow() as 0.
        setCurrentRow(0);
        if (onDoubleClick)
            onDoubleClick();
    });
}

int TableGrid::RowCount() const
{
    // The widget holds only data rows, and the +1 adds the header row; an empty widget reports 1.
    return m_table->rowCount() + 1;
}

void TableGrid::setRowCount(int rows)
{
    // Writing 5 leaves 4 widget rows. Writing 0 or 1 leaves none, because the header row cannot be
    // removed.
    m_table->setRowCount(std::max(rows, 1) - 1);
}

int TableGrid::ColumnCount() const
{
    return m_table->columnCount();
}

void TableGrid::setColumnCount(int columns)
{
    // A negative count is clamped to 0 columns.
    m_table->setColumnCount(std::max(columns, 0));
}

int TableGrid::CurrentRow() const
{
    // No current widget row (-1) reads as 0.
    return m_table->currentRow() + 1;
}

void TableGrid::setCurrentRow(int row)
{
    // Any value below 1 clears the current cell and the selection. The header is never a widget
    // row, so "header current" simply means that no row is current.
    if (row < 1) {
        m_table->setCurrentCell(-1, -1);
        m_table->clearSelection();
        return;
    }
    // An out-of-range row throws before the widget is touched. The current column is kept, or
    // column 0 is used when there is none.
    checkCell(row, 0);
    m_table->setCurrentCell(row - 1, std::max(m_table->currentColumn(), 0));
}

void TableGrid::setDrawMode(int mode)
{
    m_drawMode = mode;
    // Repainting is paused only for DrawSuspended; any other mode turns it back on.
    m_table->setUpdatesEnabled(mode != DrawSuspended);
}

void TableGrid::AppendRow(const QString& text)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // With no columns the row is added without an item, so the text is not stored.
    if (m_table->columnCount() > 0)
        m_table->setItem(row, 0, new GridItem(text));
    // The first data row appended becomes current, as the Grid interface promises.
    if (row == 0)
        setCurrentRow(1);
}

void TableGrid::FitColumns(int first, int last)
{
    // The bounds are clipped: a negative first starts at column 0, and last stops at the final
    // column.
    for (int c = std::max(first, 0); c <= last && c < m_table->columnCount(); ++c)
        m_table->resizeColumnToContents(c);
}

void TableGrid::checkCell(int row, int column) const
{
    // Row 0 passes because it is the header row. Both the row and the column are checked against
    // the counts that include it.
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        throw Failure(381, QStringLiteral("Subscript out of range"));
}

QVariant TableGrid::CellProperty(int selector, int row, int column) const
{
    checkCell(row, column);
    // Row 0 reads the horizontal header item. A missing item reads as empty text and as unchecked
    // 0; a partially checked item also reads as 0.
    const QTableWidgetItem* item = row == 0 ? m_table->horizontalHeaderItem(column) : m_table->item(row - 1, column);
    if (selector == CellChecked)
        return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
    return item ? item->text() : QString();
}

void TableGrid::setCellProperty(int selector, int row, int column, const QVariant& value)
{
    checkCell(row, column);
    QTableWidgetItem* item = row == 0 ? headerItem(m_table, column) : m_table->item(row - 1, column);
    // For row 0, headerItem has already made an item, so only a missing data cell reaches this
    // branch and is created as a GridItem.
    if (!item) {
        item = new GridItem;
        m_table->setItem(row - 1, column, item);
    }
    if (selector == CellChecked) {
        // A bool is taken as it is; any other value counts as a number, with any non-zero value
        // meaning checked, so -1 is checked.
        const bool checked = value.typeId() == QMetaType::Bool ? value.toBool() : value.toInt() != 0;
        item->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
        // The grids are read-only: a check box shows a stored flag, the user does not toggle it.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        return;
    }
    item->setText(valueText(value));
    // A date-time stores itself as the sort value. Writing a non-date over a cell that held a date
    // clears its sort value, so the cell sorts as text again.
    if (value.typeId() == QMetaType::QDateTime || item->data(SortValueRole).isValid())
        item->setData(SortValueRole, value.typeId() == QMetaType::QDateTime ? value : QVariant());
}

QString TableGrid::ColumnKey(int column) const
{
    const QTableWidgetItem* item = m_table->horizontalHeaderItem(column);
    // A column with no header item has an empty key.
    return item ? item->data(KeyRole).toString() : QString();
}

void TableGrid::setColumnKey(int column, const QString& key)
{
    // Row 0 always passes, so this checks only the column range.
    checkCell(0, column);
    headerItem(m_table, column)->setData(KeyRole, key);
}

int TableGrid::ColumnIndexOfKey(const QString& key) const
{
    // A linear scan where the first match wins, so with a duplicate key the lowest column is
    // returned.
    for (int c = 0; c < m_table->columnCount(); ++c)
        if (ColumnKey(c) == key)
            return c;
    return -1;
}

bool TableGrid::ColumnHidden(int column) const
{
    // No range check is done here, unlike the cell accessors.
    return m_table->isColumnHidden(column);
}

void TableGrid::setColumnHidden(int column, bool hidden)
{
    m_table->setColumnHidden(column, hidden);
}

} // namespace dw
