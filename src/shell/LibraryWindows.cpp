/*
 * Adds a "Backups" menu to the main window and opens, on demand, the list of backups, the
 * comparison of two and the backups holding a message. Each of these windows gets its callbacks
 * wired back to this object. openBackup is the shared step: it imports a changed backup file again
 * under the work lock, opens the entry, makes it current and calls onOpened. showInBackup,
 * restoreFrom and exportFrom each call it first and go on only when it returns true. The
 * constructor also sets the showInBackup and pickBackup hooks of MessageActions, so message
 * actions can reach these windows.
 */
#include "shell/LibraryWindows.h"

#include "shell/ExportDialog.h"
#include "shell/ProgressWindow.h"
#include "library/LibraryImport.h"
#include "shell/BackupsWindow.h"
#include "shell/CompareBackupsWindow.h"
#include "shell/LibraryGrids.h"
#include "shell/MessageHistoryWindow.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"
#include "platform/WorkLock.h"
#include "shell/BatchRestoreWindow.h"
#include "shell/MessageActions.h"
#include "store/MessageStoreReader.h"

#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace dw {

namespace {

// Shows, raises and activates the window, so one made earlier and hidden or behind others comes to
// the front; returns the same pointer.
template <typename Window>
Window* shown(Window* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

LibraryWindows::LibraryWindows(AppContext& ctx, QMainWindow* window, MessageActions& actions,
                               BatchRestoreWindow& batchRestore, TableGrid& gridMessages)
    : QObject(window), m_ctx(ctx), m_window(window), m_actions(actions), m_batchRestore(batchRestore),
      m_gridMessages(gridMessages)
{
    // After the documented File menu, before the batch restore's menu and Help.
    QMenu* menu = new QMenu(QStringLiteral("Bac&kups"), window);
    menu->setObjectName(QStringLiteral("mnuLibrary"));
    const QList<QAction*> menus = window->menuBar()->actions();
    // Inserted before the bar's second menu, which is Help when frmMain built File and Help. With
    // one menu or none, it is appended.
    window->menuBar()->insertMenu(menus.size() > 1 ? menus[1] : nullptr, menu);
    mnuBackups = menu->addAction(QStringLiteral("&Backups\u2026"), this, [this] { showBackups(); });
    mnuBackups->setObjectName(QStringLiteral("mnuBackups"));
    mnuCompareBackups = menu->addAction(QStringLiteral("&Compare backups\u2026"), this, [this] { compareBackups(); });
    mnuCompareBackups->setObjectName(QStringLiteral("mnuCompareBackups"));
    mnuMessageHistory = menu->addAction(QStringLiteral("Backups holding this &message\u2026"), this, [this] { showHistory(); });
    mnuMessageHistory->setObjectName(QStringLiteral("mnuMessageHistory"));

    // Through these hooks the message actions show a message in a listed backup and pick among the
    // backups holding a message.
    m_actions.showInBackup = [this](qint64 number, const QString& owner, const QString& objectId) {
        showInBackup(number, owner, objectId);
    };
    m_actions.pickBackup = [this](const QString& owner, const QString& objectId) { showHistory(owner, objectId); };
}

bool LibraryWindows::openBackup(qint64 number)
{
    std::optional<OpenedBackup> opened;
    try {
        BackupLibrary library(BackupLibrary::catalogPath(m_ctx.folders()));
        // An entry the library does not list skips the import; library.open is still called for
        // it.
        const std::optional<BackupEntry> listed = library.entry(number);
        // A changed file is imported again, with the work lock and the import's progress window.
        if (listed && !BackupLibrary::unchanged(*listed)) {
            // The lock covers the import again only; when it cannot be had, the open is given up
            // and false returned.
            const std::unique_ptr<WorkLock> lock = holdWorkLock(m_ctx, QStringLiteral("importing a backup"));
            if (!lock)
                return false;
            // The splash window is the import's progress window, placed over the main window and
            // hidden when the import ends.
            frmSplash splash;
            splash.placeOver(m_window);
            splash.showTopmost();
            const ReimportedBackup again = importAgain(m_ctx, library, *listed, &splash, QTimeZone::systemTimeZone());
            splash.hide();
            // Each problem of the import gets a box of its own, and the open still goes ahead.
            for (const QString& problem : again.imported.problems)
                m_ctx.dialogs->message(problem);
        }
        opened = library.open(number);
    } catch (const Failure& failure) {
        m_ctx.dialogs->message(QStringLiteral("The backup could not be opened: %1").arg(failure.description()));
        return false;
    }
    makeCurrent(m_ctx, *opened);
    // onOpened is optional; frmMain sets it to read and list the opened backup's owners.
    if (onOpened)
        onOpened(*opened);
    return true;
}

void LibraryWindows::showInBackup(qint64 number, const QString& ownerAddress, const QString& objectId)
{
    if (openBackup(number))
        m_actions.showMessage(ownerAddress, objectId);
}

void LibraryWindows::showBackups()
{
    // Made once. Later calls refresh the existing window's list instead of building a new one.
    if (!backupsWindow) {
        backupsWindow = new BackupsWindow(m_ctx, m_window);
        backupsWindow->onOpen = [this](qint64 number) { openBackup(number); };
        backupsWindow->onCompare = [this](qint64 number) { compareBackups(number); };
    } else {
        backupsWindow->refresh();
    }
    shown(backupsWindow);
}

void LibraryWindows::compareBackups(qint64 older)
{
    // Made once, with its restore and export hooks. Each call sets the older entry and compares
    // again.
    if (!compareWindow) {
        compareWindow = new CompareBackupsWindow(m_ctx, m_window);
        compareWindow->onRestore = [this](qint64 number, const QStringList& ids) { restoreFrom(number, ids); };
        compareWindow->onExport = [this](qint64 number, const QStringList& chosen, const QStringList& listed,
                                         const QString& side) { exportFrom(number, chosen, listed, side); };
    }
    compareWindow->choose(older);
    compareWindow->compare();
    shown(compareWindow);
}

void LibraryWindows::showHistory(const QString& ownerAddress, const QString& objectId)
{
    QString owner = ownerAddress;
    QString id = objectId;
    // Without an object id, the message grid's current row gives the owner and id. Row 0 is the
    // caption row, so a row below 1 means no message is selected.
    if (id.isEmpty()) {
        const int row = m_gridMessages.CurrentRow();
        if (row < 1) {
            m_ctx.dialogs->message(QStringLiteral("Select a message first."));
            return;
        }
        owner = gridText(m_gridMessages, row, "ToAddress");
        id = gridText(m_gridMessages, row, "MessageObjectID");
    }
    // Made once; opening an entry from the history shows the message in that backup.
    if (!historyWindow) {
        historyWindow = new MessageHistoryWindow(m_ctx, m_window);
        historyWindow->onOpen = [this](qint64 number, const QString& owner, const QString& objectId) {
            showInBackup(number, owner, objectId);
        };
    }
    historyWindow->showMessage(owner, id);
    shown(historyWindow);
}

void LibraryWindows::restoreFrom(qint64 number, const QStringList& objectIds)
{
    // The batch restore reads the opened backup: the older one becomes it, in the main window too.
    if (!openBackup(number))
        return;
    // Read after the open, so the messages come from the backup just made current.
    std::vector<StoredMessage> messages;
    try {
        messages = MessageStoreReader(m_ctx.MessageStoreConnectString).messagesWithIds(objectIds);
    } catch (const Failure& failure) {
        m_ctx.dialogs->message(QStringLiteral("The message store cannot be read: ") + failure.description());
        return;
    }
    // The question gives the count of messages read and the opened backup's file.
    m_batchRestore.restore(messages, QStringLiteral("Restore %1 gone message(s) from the backup %2?\n\nNext come the login "
                                                    "to the server (unless you are logged in), the target subscriber and a "
                                                    "last confirmation before anything is sent.")
                                         .arg(messages.size())
                                         .arg(QDir::toNativeSeparators(m_ctx.BackupTarPath)));
}

void LibraryWindows::exportFrom(qint64 number, const QStringList& chosen, const QStringList& listed, const QString& listedFor)
{
    // The export dialog sits over the comparison window when one exists, else over the main
    // window.
    if (openBackup(number))
        exportMessagesWithDialog(m_ctx, compareWindow ? static_cast<QWidget*>(compareWindow) : m_window, chosen, listed,
                                 listedFor);
}

} // namespace dw
