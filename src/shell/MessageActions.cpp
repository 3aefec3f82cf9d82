/*
 * Adds message commands to the main window: a Messages menu button, a Space shortcut on the
 * message table and a Play button, all three wired to playMessage. Each grid gets a GridSorting,
 * and the message grid gets a MessageFilterBar. frmMain calls ownersFilled and messagesLoaded
 * after it refills the grids, and these reapply that sorting and filtering. frmMain calls place
 * with geometry it has already computed. The find and player windows are made on first use and
 * then reused. Find hits come back through showMessage, or through the showInBackup and pickBackup
 * callbacks.
 */
#include "shell/MessageActions.h"

#include "shell/frmFindMessages.h"
#include "shell/GridSorting.h"
#include "shell/MessageFilterBar.h"
#include "shell/MessagePlayback.h"
#include "shell/ExportDialog.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"
#include "platform/GridModel.h"
#include "platform/WaitCursor.h"
#include "platform/WorkLock.h"
#include "store/MessageStoreReader.h"
#include "store/ObjectId.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QToolButton>

namespace dw {

namespace {

QString cellText(const Grid& grid, int row, const char* key)
{
    // Finds the column by its key, then reads that row's cell text.
    return grid.CellProperty(Grid::CellText, row, grid.ColumnIndexOfKey(QLatin1String(key))).toString();
}

} // namespace

// Parented to the window, so it goes with it. The filter bar and buttons sit on the message
// table's parent widget, so place can use the grid's coordinates.
MessageActions::MessageActions(AppContext& ctx, QWidget* window, TableGrid& gridSubscribers, TableGrid& gridMessages)
    : QObject(window), m_ctx(ctx), m_window(window), m_gridSubscribers(gridSubscribers), m_gridMessages(gridMessages),
      m_sortOwners(new GridSorting(gridSubscribers)), m_sortMessages(new GridSorting(gridMessages)),
      m_filterBar(new MessageFilterBar(gridMessages, gridMessages.view()->parentWidget()))
{
    // The documented menu bar stays as it is: these commands live in a menu button of their own on
    // the row above the message grid, and their shortcuts work anywhere in the window.
    auto* mnuMessages = new QMenu(window);
    mnuMessages->setObjectName(QStringLiteral("mnuMessages"));
    mnuFindMessages = mnuMessages->addAction(QStringLiteral("&Find messages..."), this, &MessageActions::findMessages);
    mnuFindMessages->setObjectName(QStringLiteral("mnuFindMessages"));
    mnuFindMessages->setShortcut(QKeySequence::Find);
    mnuPlayMessage = mnuMessages->addAction(QStringLiteral("&Play"), this, &MessageActions::playMessage);
    mnuPlayMessage->setObjectName(QStringLiteral("mnuPlayMessage"));
    mnuExportMessages = mnuMessages->addAction(QStringLiteral("&Export messages..."), this, &MessageActions::exportMessages);
    mnuExportMessages->setObjectName(QStringLiteral("mnuExportMessages"));
    // Only Find is added to the window, so it is the one shortcut that works without opening the
    // menu.
    window->addAction(mnuFindMessages);
    cmdMessagesMenu = new QToolButton(gridMessages.view()->parentWidget());
    cmdMessagesMenu->setObjectName(QStringLiteral("cmdMessagesMenu"));
    cmdMessagesMenu->setText(QStringLiteral("Messages"));
    cmdMessagesMenu->setMenu(mnuMessages);
    // InstantPopup opens the menu on any click of the button.
    cmdMessagesMenu->setPopupMode(QToolButton::InstantPopup);

    // Space on a message row plays it; the row's context menu (frmMain's) offers the same.
    QTableView* table = gridMessages.view();
    mnuPlayRow = new QAction(QStringLiteral("Play"), table);
    mnuPlayRow->setObjectName(QStringLiteral("mnuPlayRow"));
    mnuPlayRow->setShortcut(Qt::Key_Space);
    // WidgetShortcut limits Space to when the message table has focus, so Space typed in the
    // filter bar stays a space.
    mnuPlayRow->setShortcutContext(Qt::WidgetShortcut);
    connect(mnuPlayRow, &QAction::triggered, this, &MessageActions::playMessage);
    table->addAction(mnuPlayRow);

    cmdPlayMessage = new QPushButton(QStringLiteral("&Play"), table->parentWidget());
    cmdPlayMessage->setObjectName(QStringLiteral("cmdPlayMessage"));
    connect(cmdPlayMessage, &QPushButton::clicked, this, &MessageActions::playMessage);
}

MessageActions::~MessageActions() = default;

void MessageActions::ownersFilled()
{
    m_sortOwners->forget();
    // Hits of the backup opened before would name messages this one does not hold.
    if (m_find)
        m_find->startOver(newestDay({}));
    // A new owner list also means the message grid was refilled, so the messages' order and filter
    // are reapplied too.
    messagesLoaded();
}

void MessageActions::messagesLoaded()
{
    m_sortMessages->reapply();
    const int owner = m_gridSubscribers.CurrentRow();
    // A current row below 1 means no owner is chosen; the filter bar then gets an invalid date.
    m_filterBar->setNewestDay(owner >= 1 ? newestDay(cellText(m_gridSubscribers, owner, "SMTPAddress")) : QDate());
    m_filterBar->apply();
}

QDate MessageActions::newestDay(const QString& ownerAddress) const
{
    try {
        return MessageStoreReader(m_ctx.MessageStoreConnectString).newestArrivalDay(ownerAddress);
    } catch (const Failure&) {
        return {}; // the calendars then open at today
    }
}

// For example, with Restore at right 300 and width 100 and Exit at left 380, Play goes at 308 with
// width min(50, 64) = 50. It shows only if 50 is at least the width of "Play" plus 16. The bar
// ends 4 pixels before the menu button, and its top is clamped at 0.
void MessageActions::place(int left, int top, int right, const QRect& restoreButton, const QRect& exitButton)
{
    const int height = m_filterBar->sizeHint().height();
    const int menuWidth = cmdMessagesMenu->sizeHint().width();
    const int barTop = std::max(top - height, 0);
    cmdMessagesMenu->setGeometry(right - menuWidth, barTop, menuWidth, height);
    m_filterBar->setGeometry(left, barTop, std::max(right - menuWidth - 4 - left, 0), height);
    const int playLeft = restoreButton.right() + 8;
    const int playWidth = std::min(restoreButton.width() / 2, exitButton.left() - 8 - playLeft);
    cmdPlayMessage->setGeometry(playLeft, restoreButton.top(), std::max(playWidth, 0), restoreButton.height());
    cmdPlayMessage->setVisible(playWidth >= cmdPlayMessage->fontMetrics().horizontalAdvance(QStringLiteral("Play")) + 16);
}

void MessageActions::showMessage(const QString& ownerAddress, const QString& objectId)
{
    const int owner = m_gridSubscribers.RowWithText(m_gridSubscribers.ColumnIndexOfKey(QStringLiteral("SMTPAddress")), ownerAddress);
    if (owner < 1) {
        m_ctx.dialogs->message(QStringLiteral("The owner %1 is not in the owner list.").arg(ownerAddress));
        return;
    }
    // Choosing the owner lists its messages through the documented handler.
    m_gridSubscribers.setCurrentRow(owner);
    m_gridSubscribers.showCurrentRow();
    // Clears the filter so it cannot hide the message about to be selected.
    m_filterBar->clear();
    const int message = m_gridMessages.RowWithText(m_gridMessages.ColumnIndexOfKey(QStringLiteral("MessageObjectID")), objectId);
    if (message < 1)
        return;
    m_gridMessages.setCurrentRow(message);
    m_gridMessages.showCurrentRow(true);
    // While the find window is open, it gets the chosen row's screen rectangle across the whole
    // viewport width, so it can keep clear of that row.
    if (m_find && m_find->isVisible()) {
        QTableView* table = m_gridMessages.view();
        const QRect row = table->visualRect(table->currentIndex());
        const QRect wholeRow(table->viewport()->mapToGlobal(QPoint(0, row.top())), QSize(table->viewport()->width(), row.height()));
        m_find->keepClearOf(wholeRow);
    }
    m_window->activateWindow();
}

void MessageActions::playMessage()
{
    // Each check that fails shows a message and stops. The work lock is the exception: without it
    // the method returns silently.
    const int row = m_gridMessages.CurrentRow();
    if (row < 1) {
        m_ctx.dialogs->message(QStringLiteral("You must select a message to play"));
        return;
    }
    const QString objectId = cellText(m_gridMessages, row, "MessageObjectID");
    if (!isUsableObjectId(objectId)) {
        m_ctx.dialogs->message(invalidObjectIdText(objectId));
        return;
    }
    // The lock is held until the method returns, covering the reading of the audio and the start
    // of playback.
    const std::unique_ptr<WorkLock> lock = holdWorkLock(m_ctx, QStringLiteral("playing a message"));
    if (!lock)
        return;
    PcmAudio audio;
    try {
        // Scoped inside the try block, so the wait cursor is gone before any error message
        // appears.
        WaitCursor busy;
        audio = prepareMessageAudio(backupAudioSource(m_ctx), objectId);
    } catch (const std::exception& e) {
        m_ctx.dialogs->message(QStringLiteral("The message's audio could not be read: %1").arg(QString::fromStdString(e.what())));
        return;
    }
    if (audio.frames() == 0) {
        m_ctx.dialogs->message(QStringLiteral("The backup holds no audio for that message."));
        return;
    }
    if (!m_player)
        m_player = std::make_unique<frmPlayMessage>(makePlayer(), m_window);
    QString error;
    // The caption joins arrival time, caller and subject with three spaces between each.
    const QString caption = QStringLiteral("%1   %2   %3").arg(cellText(m_gridMessages, row, "ArrivalTime"),
                                                              cellText(m_gridMessages, row, "CallerANI"),
                                                              cellText(m_gridMessages, row, "Subject"));
    if (!m_player->start(audio, caption, error)) {
        m_ctx.dialogs->message(error);
        return;
    }
    m_player->show();
    m_player->raise();
}

void MessageActions::findMessages()
{
    if (!m_find) {
        m_find = std::make_unique<frmFindMessages>(m_ctx, m_window);
        // The callbacks check showInBackup and pickBackup first, because either may be left empty
        // and calling an empty std::function throws.
        m_find->onChosen = [this](const QString& owner, const QString& objectId) { showMessage(owner, objectId); };
        m_find->onChosenInBackup = [this](qint64 number, const QString& owner, const QString& objectId) {
            if (showInBackup)
                showInBackup(number, owner, objectId);
        };
        m_find->onPickBackup = [this](const QString& owner, const QString& objectId) {
            if (pickBackup)
                pickBackup(owner, objectId);
        };
        m_find->startOver(newestDay({}));
    }
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    m_find->txtCaller->setFocus();
}

void MessageActions::exportMessages()
{
    // Every message the filter lets show, and those of them the user selected.
    const QStringList listed =
        m_gridMessages.model()->columnTexts(m_gridMessages.ColumnIndexOfKey(QStringLiteral("MessageObjectID")), true);
    QStringList selected;
    for (const int row : m_gridMessages.SelectedRows())
        selected << cellText(m_gridMessages, row, "MessageObjectID");
    const int ownerRow = m_gridSubscribers.CurrentRow();
    // The selection may be empty; only an empty list of shown messages or a missing owner stops
    // the export.
    if (listed.isEmpty() || ownerRow < 1) {
        m_ctx.dialogs->message(QStringLiteral("There are no messages to export."));
        return;
    }
    exportMessagesWithDialog(m_ctx, m_window, selected, listed, cellText(m_gridSubscribers, ownerRow, "SMTPAddress"));
}

} // namespace dw
