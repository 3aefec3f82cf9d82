#pragma once
// frmMain: the main window. Loading it runs the start-up sequence (file-creation check, window
// settings, the first open-backup dialog and import); every exit path runs ShutDown.

#include "backup/OpenedBackup.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"
#include "platform/MainFormState.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace dw {

class frmAbout;
class BatchRestoreWindow;
class LibraryWindows;
class MessageActions;
struct SubscriberViewControls;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(AppContext& ctx, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence; ends the process when no backup was opened.
    void Form_Load();
    // Saves the window settings and ends the process, with exit status 1 when it ends because the
    // program cannot run (the failed start-up check), else 0.
    void ShutDown(int exitStatus = 0);
    // Window position and size and the splitter's place, from and to the per-user settings.
    void LoadSettings();
    void SaveSettings();
    // At start-up, after LoadSettings and before the window is shown: keeps the saved place when it
    // lies on a screen, else fills the screen's available area (within the window's minimum size).
    void fitToScreen();

    // Lists the owners of the opened backup and the first owner's messages.
    void FillSubscriberGrid();

    // Event handlers.
    void cmdExit_Click();
    void mnuExit_Click();
    void mnuOpenDB_Click();
    void cmdExtractWAVFile_Click();
    void cmdRestoreMessages_Click();
    void mnuHelpItem_Click();
    void mnuAbout_Click();
    void mnuCheckForUpdates_Click();

    // Splitter handlers (any mouse button); x in twips from the splitter's left edge.
    void imgSplitter_Vertical_MouseDown();
    void imgSplitter_Vertical_MouseMove(float x);
    void imgSplitter_Vertical_MouseUp();
    // The splitter's Left in twips: where the layout puts the two panes' border.
    float splitterLeft() const { return m_splitterLeft; }

    MainFormState& form() { return m_form; }
    TableGrid& gridSubscribers() { return *m_gridSubscribers; }
    TableGrid& gridMessages() { return *m_gridMessages; }
    MessageActions& messageActions() { return *m_messageActions; }

    // Controls, by their names (null until buildControls makes them: child widgets made there reach
    // eventFilter while the later ones are not made yet).
    QTableView* gridSubscribersTable = nullptr;
    QTableView* gridMessagesTable = nullptr;
    QLabel* lblUserCount = nullptr;
    QLabel* txtObjectCount = nullptr;
    QLabel* lblMessages = nullptr;
    QLabel* txtMessageCount = nullptr;
    // In the status bar: the open backup's file, the day it was made, its messages and owners.
    QLabel* lblOpenBackup = nullptr;
    QWidget* imgSplitter_Vertical = nullptr;
    QPushButton* cmdExtractWAVFile = nullptr;
    QPushButton* cmdRestoreMessages = nullptr;
    QPushButton* cmdExit = nullptr;
    QAction* mnuOpenDB = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuHelpItem = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuCheckForUpdates = nullptr;
    // Restoring several messages at once (its menu, its entries of the grid's context menu, journal marks).
    BatchRestoreWindow* batchRestore = nullptr;
    // The library of backups: its menu beside the documented ones, its windows.
    LibraryWindows* library = nullptr;
    // The message grid's context menu: Play, Export messages..., then the batch restores.
    QMenu* mnuMessageGrid = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildMessageGridMenu();
    void buildStatusBar();
    // Tab goes from control to control: owners, filter, day boxes, the message list, the buttons.
    void orderTabStops();
    // Names the open backup in the status bar.
    void showOpenBackup();
    void reportLoadError(const Failure& failure);
    SubscriberViewControls viewControls();
    // Lays the controls out for the window's size and the splitter's place (Form_Resize).
    void applyLayout();

    AppContext& m_ctx;
    MainFormState m_form;
    std::optional<OpenedBackup> m_backup; // the backup shown; none until one is opened
    std::unique_ptr<TableGrid> m_gridSubscribers;
    std::unique_ptr<TableGrid> m_gridMessages;
    std::unique_ptr<frmAbout> m_frmAbout; // loaded on first use, then kept hidden
    MessageActions* m_messageActions = nullptr; // find, filter, sort and export; a child of the window
    float m_splitterLeft = 0;
    // The stored window size (frame included) while the frame around a window not yet shown is
    // unknown; the first layout of the shown window corrects its size by the frame.
    std::optional<QSize> m_restoredFrameSize;
    // The place (frame included) LoadSettings read from the settings; none when nothing was saved.
    std::optional<QRect> m_savedFrame;
};

} // namespace dw
