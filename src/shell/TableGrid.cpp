#include "shell/TableGrid.h"

#include "platform/ErrorReport.h"
#include "platform/GridModel.h"
#include "platform/ValueText.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace dw {

namespace {

// A cell that holds only a check state (a flag column) shows its box in the middle of the cell; the
// cell the keyboard is on is framed.
class CheckCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        paintCell(painter, option, index);
        // The style's own focus mark is lost in a selected row.
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }

private:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!index.data(Qt::CheckStateRole).isValid() || !index.data(Qt::DisplayRole).toString().isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        box.moveCenter(opt.rect.center());
        opt.rect = box;
        opt.state = (opt.state & ~QStyle::State_HasFocus)
                  | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &opt, painter, opt.widget);
    }
};
} // namespace

TableGrid::TableGrid(QTableView* view) : m_view(view), m_model(new GridModel(view))
{
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide();
    m_view->setItemDelegate(new CheckCellDelegate(m_view));
    // One line of text per row, as dense as a list of records wants; every row the same height, so
    // the view never measures the rows it does not show.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrow keys move from cell to cell.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    QObject::connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, m_view,
                     [this](const QModelIndex& current, const QModelIndex& previous) {
                         if (current.row() != previous.row() && onCurrentRowChanged)
                             onCurrentRowChanged();
                     });
    QObject::connect(m_view, &QAbstractItemView::doubleClicked, m_view, [this](const QModelIndex&) {
        if (onDoubleClick)
            onDoubleClick();
    });
    // A double click on the header row is a double click with the header row current.
    QObject::connect(m_view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, m_view, [this](int) {
        setCurrentRow(0);
        if (onDoubleClick)
            onDoubleClick();
    });
}

int TableGrid::RowCount() const
{
    return m_model->rows() + 1;
}

void TableGrid::setRowCount(int rows)
{
    m_model->setRows(std::max(rows, 1) - 1);
}

int TableGrid::ColumnCount() const
{
    return m_model->columns();
}

void TableGrid::setColumnCount(int columns)
{
    m_model->setColumns(columns);
}

int TableGrid::CurrentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    // While rows are being removed the view may still name one that is gone.
    if (!current.isValid() || current.row() >= m_model->shownRows())
        return 0;
    // A Ctrl+click that leaves no row selected leaves no row current either: nothing acts on the row
    // the focus frame merely stayed on. (Among several selected rows the current one is still the
    // one the single-message commands take.)
    if (!m_view->selectionModel()->hasSelection())
        return 0;
    return m_model->rowOfViewRow(current.row()) + 1;
}

void TableGrid::setCurrentRow(int row)
{
    if (row >= 1)
        checkCell(row, 0);
    const int viewRow = row >= 1 ? m_model->viewRowOf(row - 1) : -1;
    if (viewRow < 0) {
        // The header row, or a row the filter hides: no data row is current.
        m_view->setCurrentIndex(QModelIndex());
        m_view->clearSelection();
        return;
    }
    m_view->setCurrentIndex(m_model->index(viewRow, std::max(m_view->currentIndex().column(), 0)));
}

void TableGrid::setDrawMode(int mode)
{
    m_drawMode = mode;
    m_view->setUpdatesEnabled(mode != DrawSuspended);
}

void TableGrid::AppendRow(const QString& text)
{
    const bool first = m_model->rows() == 0;
    m_model->appendRow(text);
    if (first)
        setCurrentRow(1);
}

void TableGrid::setRows(std::shared_ptr<GridRowSource> rows)
{
    m_model->setSource(std::move(rows));
    if (m_model->rows() > 0)
        setCurrentRow(1);
}

void TableGrid::FitColumns(int first, int last)
{
    // A list read from a store is measured over the rows in view, not over rows that would all have
    // to be read for it.
    const int inView = m_view->viewport()->height() / std::max(m_view->verticalHeader()->defaultSectionSize(), 1) + 1;
    m_view->horizontalHeader()->setResizeContentsPrecision(m_model->source() ? inView : 1000);
    for (int c = std::max(first, 0); c <= last && c < m_model->columns(); ++c)
        m_view->resizeColumnToContents(c);
}

void TableGrid::checkCell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        throw Failure(381, QStringLiteral("Subscript out of range"));
}

QVariant TableGrid::CellProperty(int selector, int row, int column) const
{
    checkCell(row, column);
    const GridCell cell = row == 0 ? m_model->header(column) : m_model->cell(row - 1, column);
    if (selector == CellChecked)
        return cell.checked == 1 ? 1 : 0;
    return cell.text;
}

void TableGrid::setCellProperty(int selector, int row, int column, const QVariant& value)
{
    checkCell(row, column);
    const auto change = [&](GridCell& cell) {
        if (selector == CellChecked) {
            const bool checked = value.typeId() == QMetaType::Bool ? value.toBool() : value.toInt() != 0;
            cell.checked = checked ? 1 : 0;
            return;
        }
        cell.text = valueText(value);
        cell.sortValue = value.typeId() == QMetaType::QDateTime ? value : QVariant();
    };
    if (row == 0) {
        change(m_model->header(column));
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, column, column);
    } else {
        m_model->writeCell(row - 1, column, change);
    }
}

QString TableGrid::ColumnKey(int column) const
{
    return m_model->key(column);
}

void TableGrid::setColumnKey(int column, const QString& key)
{
    checkCell(0, column);
    m_model->setKey(column, key);
}

int TableGrid::ColumnIndexOfKey(const QString& key) const
{
    for (int c = 0; c < m_model->columns(); ++c)
        if (m_model->key(c) == key)
            return c;
    return -1;
}

bool TableGrid::ColumnHidden(int column) const
{
    return m_view->isColumnHidden(column);
}

void TableGrid::setColumnHidden(int column, bool hidden)
{
    m_view->setColumnHidden(column, hidden);
}

bool TableGrid::RowShown(int row) const
{
    return row >= 1 && m_model->viewRowOf(row - 1) >= 0;
}

QList<int> TableGrid::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.append(m_model->rowOfViewRow(index.row()) + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TableGrid::RowWithText(int column, const QString& text) const
{
    if (column < 0 || column >= m_model->columns())
        return 0;
    const QStringList texts = m_model->columnTexts(column, false);
    for (int row = 0; row < texts.size(); ++row)
        if (texts[row].compare(text, Qt::CaseInsensitive) == 0)
            return row + 1;
    return 0;
}

void TableGrid::showCurrentRow(bool centred)
{
    m_view->scrollTo(m_view->currentIndex(), centred ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}

} // namespace dw
