/*
 * Builds the find dialog and runs its two kinds of search into one TableGrid. On one backup, find
 * reads the matching ids from the message store into a MessageGridRows source, and the grid draws
 * its cells from that source. Across backups, fillLibraryHits fills the grid itself, and the
 * library's extra columns are shown. Both paths end in showHits, which fits the columns, sets the
 * count and enables the buttons; the grid's current-row callback keeps the buttons in step
 * afterwards. A chosen hit leaves through the onChosen, onChosenInBackup or onPickBackup
 * callbacks, with its cells looked up by column key rather than by position.
 */
#include "shell/frmFindMessages.h"

#include "shell/DayBox.h"
#include "shell/GridSorting.h"
#include "shell/MessageGridRows.h"
#include "shell/LibraryHits.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"
#include "platform/WaitCursor.h"
#include "store/MessageStoreReader.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace dw {

namespace {

// The columns of the hit list: the owner, then what tells the messages apart; the object id, hidden,
// names the message to show.
constexpr const StoredColumn* HitColumns[] = {
    declaredColumn("ToAddress"), declaredColumn("ArrivalTime"), declaredColumn("FromAddress"), declaredColumn("FromDisplayName"),
    declaredColumn("CallerANI"), declaredColumn("Subject"),     declaredColumn("MessageObjectID"),
};
// This counts only the message columns; the library's columns follow them. Of these seven, index
// HitColumnCount - 2 (5) is the subject and index 6 is the hidden object id.
constexpr int HitColumnCount = int(std::size(HitColumns));
// A column narrowed to fit the list keeps at least this many pixels.
constexpr int MinColumnWidth = 48;
// Between the window and a row it keeps clear of.
constexpr int Gap = 8;

} // namespace

frmFindMessages::frmFindMessages(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmFindMessages"));
    setWindowTitle(QStringLiteral("Find messages"));
    txtCaller = new QLineEdit(this);
    txtCaller->setObjectName(QStringLiteral("txtCaller"));
    txtCaller->setPlaceholderText(QStringLiteral("e.g. 555-0199"));
    txtFrom = new QLineEdit(this);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtFrom->setPlaceholderText(QStringLiteral("sender address or name"));
    txtSubject = new QLineEdit(this);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    dateSince = makeDayBox(this, QStringLiteral("dateSince"));
    dateUntil = makeDayBox(this, QStringLiteral("dateUntil"));

    auto* criteria = new QFormLayout;
    criteria->addRow(QStringLiteral("&Caller number:"), txtCaller);
    criteria->addRow(QStringLiteral("&Sender:"), txtFrom);
    criteria->addRow(QStringLiteral("Su&bject:"), txtSubject);
    auto* days = new QHBoxLayout;
    days->addWidget(dateSince);
    days->addWidget(new QLabel(QStringLiteral("to"), this));
    days->addWidget(dateUntil);
    days->addStretch(1);
    auto* arrived = new QLabel(QStringLiteral("&Arrived from:"), this);
    arrived->setBuddy(dateSince);
    criteria->addRow(arrived, days);
    chkAllBackups = new QCheckBox(QStringLiteral("In all &backups of the library"), this);
    chkAllBackups->setObjectName(QStringLiteral("chkAllBackups"));
    criteria->addRow(QString(), chkAllBackups);

    gridHits = new QTableView(this);
    gridHits->setObjectName(QStringLiteral("gridHits"));
    // Grid row 0 is the view's header, so the captions below go into row 0.
    m_hits = std::make_unique<TableGrid>(gridHits);
    m_hits->setColumnCount(HitColumnCount);
    for (int c = 0; c < HitColumnCount; ++c) {
        m_hits->setCellProperty(Grid::CellText, 0, c, QLatin1String(HitColumns[c]->caption));
        m_hits->setColumnKey(c, QLatin1String(HitColumns[c]->name));
    }
    // The object id stays readable by currentText even while its column is hidden.
    m_hits->setColumnHidden(m_hits->ColumnIndexOfKey(QStringLiteral("MessageObjectID")), true);
    // The library's columns are added once here; each find shows or hides them for its mode.
    addLibraryHitColumns(*m_hits);
    gridHits->horizontalHeader()->setStretchLastSection(true);
    m_sorting = new GridSorting(*m_hits);
    lblHits = new QLabel(this);
    lblHits->setObjectName(QStringLiteral("lblHits"));

    auto* buttons = new QDialogButtonBox(this);
    cmdFind = buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::ActionRole);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setDefault(true);
    cmdShow = buttons->addButton(QStringLiteral("S&how in main window"), QDialogButtonBox::ActionRole);
    cmdShow->setObjectName(QStringLiteral("cmdShow"));
    // Both show buttons wait for a current data row, which exists only once there are hits.
    cmdShow->setEnabled(false);
    cmdShowInBackup = buttons->addButton(QStringLiteral("Show in backu&p\u2026"), QDialogButtonBox::ActionRole);
    cmdShowInBackup->setObjectName(QStringLiteral("cmdShowInBackup"));
    cmdShowInBackup->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(gridHits, 1);
    layout->addWidget(lblHits);
    layout->addWidget(buttons);
    resize(760, 460);

    connect(cmdFind, &QPushButton::clicked, this, [this] { find(); });
    connect(cmdShow, &QPushButton::clicked, this, &frmFindMessages::showCurrent);
    // It acts only on a data row (row 0 is the header) and only when a handler is set.
    connect(cmdShowInBackup, &QPushButton::clicked, this, [this] {
        if (m_hits->CurrentRow() >= 1 && onPickBackup)
            onPickBackup(currentText("ToAddress"), currentText("MessageObjectID"));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_hits->onDoubleClick = [this] { showCurrent(); };
    // These repeat showHits' button rules for every later change of the current row, including
    // ones the user makes.
    m_hits->onCurrentRowChanged = [this] {
        cmdShow->setEnabled(m_hits->CurrentRow() >= 1);
        cmdShowInBackup->setEnabled(chkAllBackups->isChecked() && m_hits->CurrentRow() >= 1);
    };
}

frmFindMessages::~frmFindMessages() = default;

void frmFindMessages::find()
{
    MessageCriteria criteria;
    criteria.caller = txtCaller->text();
    criteria.from = txtFrom->text();
    criteria.subject = txtSubject->text();
    criteria.since = dayBound(dateSince);
    criteria.until = dayBound(dateUntil);
    find(criteria);
}

// The mode is read at each search, so ticking the box changes the next Find, not the hits already
// listed.
void frmFindMessages::find(const MessageCriteria& criteria)
{
    const bool acrossBackups = chkAllBackups->isChecked();
    showLibraryHitColumns(*m_hits, acrossBackups);
    if (acrossBackups) {
        // Room for the backups' columns beside the message's.
        resize(std::max(width(), 1100), height());
        m_sorting->forget();
        int count = 0;
        try {
            WaitCursor busy;
            count = fillLibraryHits(*m_hits, m_ctx, criteria);
        } catch (const Failure& failure) {
            // On failure the grid is cut back to its header row and showHits is skipped, so the
            // label keeps the error text.
            m_hits->setRowCount(1);
            lblHits->setText(QStringLiteral("The backup library could not be read: %1").arg(failure.description()));
            return;
        }
        showHits(count);
        return;
    }
    // There is one text rule per message column, keyed by its stored name; the library's columns
    // get none.
    std::vector<CellRule> rules;
    for (int c = 0; c < HitColumnCount; ++c)
        rules.push_back(MessageGridRows::textRule(c, HitColumns[c]->name));
    std::shared_ptr<MessageGridRows> hits;
    try {
        WaitCursor busy;
        // The hits' ids now, their cells as the list shows them.
        hits = std::make_shared<MessageGridRows>(std::make_unique<MessageRows>(MessageStoreReader(m_ctx.MessageStoreConnectString).foundRows(criteria)),
                                                 rules, HitColumnCount);
    } catch (const Failure& failure) {
        // The earlier hits stay listed, because the grid is only emptied below, once the read has
        // succeeded.
        lblHits->setText(QStringLiteral("The message store could not be read: %1").arg(failure.description()));
        return;
    }
    m_sorting->forget();
    m_hits->setRowCount(1);
    const int count = hits->rowCount();
    // Rows are handed over only when there are hits, so an empty result leaves just the header
    // row.
    if (count > 0)
        m_hits->setRows(hits);
    showHits(count);
}

void frmFindMessages::showHits(int count)
{
    if (count > 0) {
        // The subject (the last of the list's own columns shown) takes the room left, unless the
        // columns of the library follow it.
        m_hits->FitColumns(0, chkAllBackups->isChecked() ? m_hits->ColumnCount() - 1 : HitColumnCount - 2);
        fitColumnsToWidth();
    }
    cmdShow->setEnabled(m_hits->CurrentRow() >= 1);
    cmdShowInBackup->setEnabled(chkAllBackups->isChecked() && m_hits->CurrentRow() >= 1);
    lblHits->setText(count == 0   ? QStringLiteral("No message matches.")
                     : count == 1 ? QStringLiteral("1 message found.")
                                  : QStringLiteral("%1 messages found.").arg(count));
}

// Across backups the entry number comes from the LastNumber column; QString::toLongLong yields 0
// for text that is not a number.
void frmFindMessages::showCurrent()
{
    if (m_hits->CurrentRow() < 1)
        return;
    if (chkAllBackups->isChecked()) {
        if (onChosenInBackup)
            onChosenInBackup(currentText("LastNumber").toLongLong(), currentText("ToAddress"), currentText("MessageObjectID"));
    } else if (onChosen) {
        onChosen(currentText("ToAddress"), currentText("MessageObjectID"));
    }
}

QString frmFindMessages::currentText(const char* key) const
{
    const int row = m_hits->CurrentRow();
    return row < 1 ? QString() : m_hits->CellProperty(Grid::CellText, row, m_hits->ColumnIndexOfKey(QLatin1String(key))).toString();
}

// For example, a room of 600 and shown widths 200, 200, 200 and 100 give a total of 700, a spare
// of 408 and 508 beyond the minimum. The widths become 170, 170, 170 and 89, which together make
// 599.
void frmFindMessages::fitColumnsToWidth()
{
    // The list's scroll bar may come only with the rows just set: its room is kept free.
    QScrollBar* scrollBar = gridHits->verticalScrollBar();
    // When the scroll bar is not shown yet, its hinted width is taken off the viewport's width.
    const int room = gridHits->viewport()->width() - (scrollBar->isVisible() ? 0 : scrollBar->sizeHint().width());
    int total = 0;
    int shown = 0;
    int beyondMinimum = 0; // what the columns hold past their minimum width, together
    for (int c = 0; c < m_hits->ColumnCount(); ++c)
        if (!gridHits->isColumnHidden(c)) {
            total += gridHits->columnWidth(c);
            beyondMinimum += std::max(gridHits->columnWidth(c) - MinColumnWidth, 0);
            ++shown;
        }
    const int spare = room - shown * MinColumnWidth;
    // Nothing changes if everything already fits, if the minimums alone overflow the room, or if
    // no column has width above its minimum.
    if (total <= room || spare <= 0 || beyondMinimum <= 0)
        return;
    // Each column keeps its minimum and its share of the rest, in proportion to what it had beyond it.
    for (int c = 0; c < m_hits->ColumnCount(); ++c)
        if (!gridHits->isColumnHidden(c)) {
            const int beyond = std::max(gridHits->columnWidth(c) - MinColumnWidth, 0);
            // The product is widened to 64 bits to avoid overflow. The division truncates, so the
            // new widths never add up to more than the room.
            gridHits->setColumnWidth(c, MinColumnWidth + int(qint64(beyond) * spare / beyondMinimum));
        }
}

void frmFindMessages::startOver(const QDate& newestDay)
{
    // Hits across the library stay what they are whichever backup is opened.
    if (chkAllBackups->isChecked()) {
        // Only the calendars' reference day follows the newly opened backup; the criteria and the
        // hits stay.
        for (DayBox* box : {dateSince, dateUntil})
            box->setReferenceDay(newestDay);
        return;
    }
    for (QLineEdit* box : {txtCaller, txtFrom, txtSubject})
        box->clear();
    for (DayBox* box : {dateSince, dateUntil}) {
        box->setAny();
        box->setReferenceDay(newestDay);
    }
    m_sorting->forget();
    // The grid is cut back to its header row, which leaves the dialog with no hits to show.
    m_hits->setRowCount(1);
    cmdShow->setEnabled(false);
    lblHits->clear();
}

// For example, with available 0 to 1039, area 500 to 520 and Gap 8: below is 511 and above is 492,
// so the window goes below. A 600-pixel frame shrinks to 511, and the top becomes 528.
void frmFindMessages::keepClearOf(const QRect& area)
{
    const QRect frame = frameGeometry();
    if (!frame.intersects(area))
        return;
    const QScreen* screen = QGuiApplication::screenAt(area.center());
    // When the area's centre is on no screen, the primary screen's area is used.
    const QRect available = screen ? screen->availableGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
    // Below the row or above it, whichever has more room; a window taller than that room shrinks to it.
    const int below = available.bottom() - area.bottom() - Gap;
    const int above = area.top() - available.top() - Gap;
    const int room = std::max(below, above);
    const int outside = frame.height() - height();
    const int frameHeight = std::min(frame.height(), room);
    if (frameHeight < frame.height())
        resize(width(), std::max(frameHeight - outside, minimumSizeHint().height()));
    // Placing the window above reads the frame again, so the height after any shrink decides its
    // top.
    const int top = below >= above ? area.bottom() + Gap : area.top() - Gap - frameGeometry().height();
    // The window is kept horizontally inside the available area; when it is wider than that area,
    // its left edge is the area's left edge.
    const int left = std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width()));
    move(left, top);
}

} // namespace dw
