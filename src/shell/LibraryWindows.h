#pragma once
// The library of backups in the main window, beside its documented menus: a "Backups" menu of its own
// (the list of backups, the comparison of two, the backups holding the current message), a listed
// backup made the opened one, and what the comparison hands to the batch restore and the export.

#include <QObject>

#include <functional>

class QAction;
class QMainWindow;

namespace dw {

struct AppContext;
class BackupsWindow;
class BatchRestoreWindow;
class CompareBackupsWindow;
class MessageActions;
class MessageHistoryWindow;
class OpenedBackup;
class TableGrid;

class LibraryWindows : public QObject {
public:
    LibraryWindows(AppContext& ctx, QMainWindow* window, MessageActions& actions, BatchRestoreWindow& batchRestore,
                   TableGrid& gridMessages);

    // Makes the listed backup the opened one: at once from its kept store when its file is unchanged,
    // else after importing it again; then onOpened. False (said in a box) when it cannot be opened.
    bool openBackup(qint64 number);
    // Opens the backup and shows the message in it.
    void showInBackup(qint64 number, const QString& ownerAddress, const QString& objectId);
    void showBackups();
    // The comparison, with that entry as the older backup (0: the oldest) and the newest as the newer,
    // compared at once.
    void compareBackups(qint64 older = 0);
    // The backups that hold the message (the current one of the message grid without an object id).
    void showHistory(const QString& ownerAddress = {}, const QString& objectId = {});
    // The gone messages of the comparison to the batch restore, from the older backup.
    void restoreFrom(qint64 number, const QStringList& objectIds);
    void exportFrom(qint64 number, const QStringList& chosen, const QStringList& listed, const QString& listedFor);

    // After a listed backup was made the opened one: the main window lists it.
    std::function<void(const OpenedBackup&)> onOpened;

    QAction* mnuBackups;
    QAction* mnuCompareBackups;
    QAction* mnuMessageHistory;
    // Made on first use.
    BackupsWindow* backupsWindow = nullptr;
    CompareBackupsWindow* compareWindow = nullptr;
    MessageHistoryWindow* historyWindow = nullptr;

private:
    AppContext& m_ctx;
    QMainWindow* m_window;
    MessageActions& m_actions;
    BatchRestoreWindow& m_batchRestore;
    TableGrid& m_gridMessages;
};

} // namespace dw
