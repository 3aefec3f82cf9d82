/*
 * Builds the main window by hand from geometry designed in twips, then wires it to the owner and
 * message grids, the message actions, the batch restore and the library windows. The constructor's
 * order matters: controls first, then menus, then the three helpers that need the grids. The
 * grid's context menu and the tab order come last, because they read widgets and actions those
 * helpers make. Form_Load is the load sequence, run again by File > Open. It passes each step
 * through runStep, so a failing step is reported and the next still runs, then opens the backup
 * and fills the owner grid. Every exit path goes through ShutDown, which saves the settings and
 * asks the context to end the process.
 */
#include "shell/MainWindow.h"

#include "shell/DayBox.h"
#include "browse/LocalExtraction.h"
#include "shell/MessageFilterBar.h"
#include "shell/SubscriberViews.h"
#include "import/BackupLoader.h"
#include "shell/LibraryWindows.h"
#include "shell/OpenBackup.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"
#include "shell/BatchRestoreWindow.h"
#include "shell/QtRestoreUi.h"
#include "shell/MessageActions.h"
#include "shell/WindowLayout.h"
#include "shell/AboutBox.h"
#include "support/Help.h"
#include "support/Log.h"
#include "support/UpdateCheck.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

namespace dw {

namespace {
// Design-time geometry is in twips; 15 twips make one pixel at 96 dots per inch.
QRect twips(const TwipRect& rect)
{
    const PixelRect p = toPixels(rect);
    return QRect(p.left, p.top, p.width, p.height);
}
} // namespace

frmMain::frmMain(AppContext& ctx, QWidget* parent) : QMainWindow(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Dredgewell"));
    // The layout's twips were measured for an 8-point font.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    buildControls();
    buildMenus();
    // BatchRestoreWindow, MessageActions and LibraryWindows take the grids built above; the
    // library also needs the other two, so it comes last.
    batchRestore = new BatchRestoreWindow(m_ctx, this, *m_gridMessages, *m_gridSubscribers);
    m_messageActions = new MessageActions(m_ctx, this, *m_gridSubscribers, *m_gridMessages);
    library = new LibraryWindows(m_ctx, this, *m_messageActions, *batchRestore, *m_gridMessages);
    // A backup of the library lists its owners as an opened backup does.
    library->onOpened = [this](const OpenedBackup& opened) {
        // The opened backup replaces the current one. Only when reading its owners into rsUsers
        // succeeds is the owner grid filled again; a failure is reported as a load error.
        m_backup = opened;
        if (runStep([this] { m_form.rsUsers = m_backup->reader().owners(); }, [this](const Failure& f) { reportLoadError(f); }))
            FillSubscriberGrid();
    };
    buildMessageGridMenu();
    buildStatusBar();
    orderTabStops();
    // The client area as designed; the layout takes over from the first resize on.
    const WindowLayout designed = designedLayout();
    // The menu bar's and status bar's heights are added to the designed client height.
    resize(twipsToPixels(designed.width),
           twipsToPixels(designed.height) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

frmMain::~frmMain() = default;

void frmMain::buildControls()
{
    const WindowLayout designed = designedLayout();
    m_splitterLeft = designed.imgSplitter_Vertical.left;
    auto* client = new QWidget(this);
    setCentralWidget(client);
    client->installEventFilter(this);

    auto label = [client](const char* name, const QString& text, QRect where) {
        auto* l = new QLabel(text, client);
        l->setObjectName(QLatin1String(name));
        // At least as large as designed, and never cutting its text where the font is wider.
        l->setGeometry(where.united(QRect(where.topLeft(), l->sizeHint())));
        return l;
    };
    lblUserCount = label("lblUserCount", QStringLiteral("User Count:"), twips({60, 120, 855, 195}));
    txtObjectCount = label("txtObjectCount", QStringLiteral("0"), twips({960, 120, 1215, 195}));
    lblMessages = label("lblMessages", QStringLiteral("Messages:"), twips({7080, 120, 795, 225}));
    txtMessageCount = label("txtMessageCount", QStringLiteral("0"), twips({7920, 120, 1035, 195}));
    // Each count label moves right when its caption grew past the designed gap, keeping 4 pixels
    // between them. For example, a caption whose right edge is at 60 moves a count at x 50 to x
    // 64; a count already at 70 stays.
    for (auto [caption, count] : {std::pair{lblUserCount, txtObjectCount}, std::pair{lblMessages, txtMessageCount}})
        count->move(std::max(count->x(), caption->geometry().right() + 4), count->y());

    gridSubscribersTable = new QTableView(client);
    gridSubscribersTable->setObjectName(QStringLiteral("gridSubscribers"));
    gridSubscribersTable->setGeometry(twips(designed.gridSubscribers));
    // TableGrid wraps the view; the rest of the code fills and reads the grid through it.
    m_gridSubscribers = std::make_unique<TableGrid>(gridSubscribersTable);

    imgSplitter_Vertical = new QWidget(client);
    imgSplitter_Vertical->setObjectName(QStringLiteral("imgSplitter_Vertical"));
    imgSplitter_Vertical->setGeometry(twips(designed.imgSplitter_Vertical));
    imgSplitter_Vertical->setCursor(Qt::SplitHCursor);
    imgSplitter_Vertical->installEventFilter(this);

    gridMessagesTable = new QTableView(client);
    gridMessagesTable->setObjectName(QStringLiteral("gridMessages"));
    gridMessagesTable->setGeometry(twips(designed.gridMessages));
    m_gridMessages = std::make_unique<TableGrid>(gridMessagesTable);
    designMessageGrid(*m_gridMessages, gridMessagesTable);
    // A new current owner reloads the message list. The message actions are told only once they
    // exist, since they are made after buildControls.
    m_gridSubscribers->onCurrentRowChanged = [this] {
        gridSubscribers_CurrentRowChanged(m_ctx, viewControls());
        if (m_messageActions)
            m_messageActions->messagesLoaded();
    };

    auto button = [client](const char* name, const QString& text, QRect where) {
        auto* b = new QPushButton(text, client);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(where);
        return b;
    };
    cmdExtractWAVFile = button("cmdExtractWAVFile", QStringLiteral("&Extract Message Locally"), twips(designed.cmdExtractWAVFile));
    cmdRestoreMessages = button("cmdRestoreMessages", QStringLiteral("&Restore Message to Convox"), twips(designed.cmdRestoreMessages));
    cmdExit = button("cmdExit", QStringLiteral("E&xit"), twips(designed.cmdExit));

    // Over the grids' edges: the gap between the panes alone is too narrow to catch with the mouse.
    imgSplitter_Vertical->raise();

    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
    connect(cmdExtractWAVFile, &QPushButton::clicked, this, &frmMain::cmdExtractWAVFile_Click);
    connect(cmdRestoreMessages, &QPushButton::clicked, this, &frmMain::cmdRestoreMessages_Click);
}

void frmMain::buildMenus()
{
    // Only File and Help are built here; LibraryWindows later inserts its menu before the second
    // of them.
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuOpenDB = mnuFile->addAction(QStringLiteral("&Open Quorvel backup"), this, &frmMain::mnuOpenDB_Click);
    mnuOpenDB->setObjectName(QStringLiteral("mnuOpenDB"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("&Exit"), this, &frmMain::mnuExit_Click);
    mnuExit->setObjectName(QStringLiteral("mnuExit"));

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpItem = mnuHelp->addAction(QStringLiteral("Help"), this, &frmMain::mnuHelpItem_Click);
    mnuHelpItem->setObjectName(QStringLiteral("mnuHelpItem"));
    mnuHelp->addSeparator();
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"), this, &frmMain::mnuAbout_Click);
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    mnuHelp->addSeparator();
    mnuCheckForUpdates = mnuHelp->addAction(QStringLiteral("Chec&k for updated version"), this, &frmMain::mnuCheckForUpdates_Click);
    mnuCheckForUpdates->setObjectName(QStringLiteral("mnuCheckForUpdates"));
}

void frmMain::buildMessageGridMenu()
{
    // The one owner of the message grid's context menu: what can be done with the row, then the batches.
    mnuMessageGrid = new QMenu(gridMessagesTable);
    mnuMessageGrid->setObjectName(QStringLiteral("mnuMessageGrid"));
    mnuMessageGrid->addAction(m_messageActions->mnuPlayRow);
    mnuMessageGrid->addAction(m_messageActions->mnuExportMessages);
    mnuMessageGrid->addSeparator();
    mnuMessageGrid->addAction(batchRestore->mnuRestoreSelected);
    mnuMessageGrid->addAction(batchRestore->mnuRestoreOwner);
    // With the custom policy the request brings viewport coordinates, which are mapped to the
    // screen for the popup.
    gridMessagesTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridMessagesTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        mnuMessageGrid->popup(gridMessagesTable->viewport()->mapToGlobal(at));
    });
}

void frmMain::buildStatusBar()
{
    // The documented caption stays "Dredgewell": the open backup is named down here.
    lblOpenBackup = new QLabel(QStringLiteral("No backup open"), statusBar());
    lblOpenBackup->setObjectName(QStringLiteral("lblOpenBackup"));
    statusBar()->addWidget(lblOpenBackup, 1);
}

void frmMain::orderTabStops()
{
    // From the owners to the message list's filter and days, the list, then the buttons.
    MessageFilterBar* filter = m_messageActions->filterBar();
    const QList<QWidget*> order{gridSubscribersTable,
                                filter->filterText(),
                                filter->fromDay(),
                                filter->toDay(),
                                m_messageActions->cmdMessagesMenu,
                                gridMessagesTable,
                                cmdExtractWAVFile,
                                cmdRestoreMessages,
                                m_messageActions->cmdPlayMessage,
                                cmdExit};
    // Each widget is chained to the next, so Tab walks the list in order.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmMain::showOpenBackup()
{
    // With no backup open the label keeps its earlier text, "No backup open" at first.
    if (!m_backup)
        return;
    const QFileInfo backup(m_backup->backupPath());
    // The default locale formats the file's time and the counts.
    const QLocale locale;
    QString text = QStringLiteral("Backup: %1   Made: %2")
                       .arg(backup.fileName(), locale.toString(backup.lastModified(), QLocale::ShortFormat));
    // The counts are left out when the store could not be read; the backup is still named.
    if (m_backup->stateKnown())
        text += QStringLiteral("   Messages: %1   Owners: %2")
                    .arg(locale.toString(m_backup->messageCount()), locale.toString(m_backup->ownerCount()));
    lblOpenBackup->setText(text);
    // The tooltip gives the full path with the platform's separators.
    lblOpenBackup->setToolTip(QDir::toNativeSeparators(backup.absoluteFilePath()));
}

void frmMain::reportLoadError(const Failure& failure)
{
    // Every load failure is reported as coming from Form_Load of frmMain.
    m_ctx.dialogs->message(numberedReport(QStringLiteral("(error):"), failure, QStringLiteral("Form_Load"),
                                          OwnerKind::Form, QStringLiteral("frmMain")));
}

void frmMain::Form_Load()
{
    // A step's failure is shown in a box, and the sequence goes on with the next step.
    auto step = [this](auto&& body) { runStep(body, [this](const Failure& f) { reportLoadError(f); }); };

    // Without a writable folder the program ends with status 1 before any other step runs.
    if (!bCanCreateFiles(m_ctx.folders().writableFolder())) {
        m_ctx.dialogs->message(QStringLiteral(
            "Unable to create log file data under this applications install folder.  Make sure you are running as an "
            "account that can create files in this location.  If you are running on Vista, be sure to use the 'run as "
            "administrator' option when launching this tool."));
        ShutDown(1);
        return;
    }
    // The log is opened only once, even when the sequence runs again.
    step([this] {
        if (m_ctx.log && !m_ctx.log->isOpen())
            m_ctx.log->open(m_ctx.folders().logFile());
    });
    step([this] { m_form.bMovingSplitter = false; });
    step([this] { LoadSettings(); });
    step([this] { fitToScreen(); });
    // Closes the owners read by an earlier load, so a reload starts from a closed set.
    step([this] {
        if (m_form.rsUsers.isOpen())
            m_form.rsUsers.close();
    });
    step([this] { m_form.TotalMessages = 0; });
    step([this] {
        // The current backup is replaced only when one was opened; otherwise the earlier one
        // stays.
        if (std::optional<OpenedBackup> opened = ConnectToTARFile(m_ctx, m_form, this))
            m_backup = std::move(opened);
    });
    // With no message store set after the open step, the program shuts down instead of filling the
    // owner grid.
    if (m_ctx.MessageStoreConnectString.isEmpty()) {
        ShutDown();
        return;
    }
    step([this] { FillSubscriberGrid(); });
}

SubscriberViewControls frmMain::viewControls()
{
    // The grids and count labels that the owner and message views fill.
    return {*m_gridSubscribers, *m_gridMessages, txtObjectCount, txtMessageCount};
}

void frmMain::FillSubscriberGrid()
{
    // Fills the owners, then tells the message actions and names the open backup in the status
    // bar.
    dw::FillSubscriberGrid(m_ctx, m_form.rsUsers, viewControls());
    m_messageActions->ownersFilled();
    showOpenBackup();
}

void frmMain::ShutDown(int exitStatus)
{
    // Errors are ignored from here on: the process ends in any case.
    SaveSettings();
    // endProcess may be unset, in which case only the settings are saved.
    if (m_ctx.endProcess)
        m_ctx.endProcess(exitStatus);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Closing the window never cancels.
    event->accept();
    ShutDown();
}

void frmMain::cmdExit_Click()
{
    ShutDown();
}

void frmMain::mnuExit_Click()
{
    ShutDown();
}

void frmMain::mnuOpenDB_Click()
{
    // Opening a backup runs the whole load sequence again, including the check for a writable
    // folder.
    Form_Load();
}

void frmMain::cmdExtractWAVFile_Click()
{
    dw::cmdExtractWAVFile_Click(m_ctx, *m_gridMessages);
}

void frmMain::cmdRestoreMessages_Click()
{
    // A restore UI is made for each click and handed to the restore step with the message grid.
    QtRestoreUi ui(m_ctx, this);
    dw::cmdRestoreMessages_Click(m_ctx, *m_gridMessages, ui);
}

void frmMain::mnuHelpItem_Click()
{
    LaunchHelp(m_ctx, this);
}

void frmMain::mnuAbout_Click()
{
    // The About box is made on first use and reused after that.
    if (!m_frmAbout)
        m_frmAbout = std::make_unique<frmAbout>();
    m_frmAbout->exec();
}

void frmMain::mnuCheckForUpdates_Click()
{
    // The wait cursor lasts as long as this scope, which covers the whole check run in the
    // foreground.
    WaitCursor hourglass;
    checkForUpdatedVersion_Foreground(m_ctx, updateSite(m_ctx).homePageAddress());
}

} // namespace dw
