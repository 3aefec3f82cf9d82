#pragma once
// Batch restore in the main window: several rows of the message grid may be selected (the current row
// stays what the Restore and Extract buttons read, as long as any row is selected); "Restore selected messages…"
// and "Restore all messages of this owner…" in a menu of their own and, placed there by frmMain, in
// the message grid's context menu; one confirmation that says what the batch will do, a progress
// window with Cancel, one report; rows the restore journal lists are tinted, with a tooltip naming
// target and time, without touching the grid's columns.

#include "platform/AppContext.h"

#include <QObject>

class QAction;
class QMainWindow;

namespace dw {

class Grid;
class TableGrid;
class RestoreUi;
struct StoredMessage;

class BatchRestoreWindow : public QObject {
    Q_OBJECT
public:
    // Adds the menu to the window and keeps the journal marks of the message grid.
    BatchRestoreWindow(AppContext& ctx, QMainWindow* window, TableGrid& gridMessages, Grid& gridSubscribers);

    void restoreSelectedMessages();
    void restoreAllMessagesOfOwner();
    // The first question of a batch, before any login: "Restore 12 selected messages of Ann Smith
    // (ann.smith@corp.example)?" or "Restore all 50,025 messages of ...?".
    static QString batchIntentText(int count, bool wholeOwner, const QString& ownerName, const QString& ownerAddress);

    // Tints the listed messages that the journal holds.
    void markRestoredRows();

    // The dialogs of a batch; tests hand in a scripted one.
    void setUi(RestoreUi* ui) { m_ui = ui; }

    QAction* mnuRestoreSelected;
    QAction* mnuRestoreOwner;

    // A batch of these messages of the opened backup, after the first question `intent`.
    void restore(const std::vector<StoredMessage>& messages, const QString& intent);

private:
    void scheduleMarks();

    AppContext& m_ctx;
    QMainWindow* m_window;
    TableGrid& m_gridMessages;
    Grid& m_gridSubscribers;
    RestoreUi* m_ui = nullptr;
    bool m_markPending = false;
};

} // namespace dw
