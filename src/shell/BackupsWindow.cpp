/*
 * Backs the Backups dialog: a grid filled from the backup library catalogue, and buttons that act
 * on the entry in the grid's current row. The entry number is read from the row's BackupId cell.
 * Adding and removing run under the program's work lock and list the grid again afterwards. Open
 * and Compare hand the number to the owner through the onOpen and onCompare callbacks. The Add
 * button carries a menu that asks through chooseBackups, which a test may replace.
 */
#include "shell/BackupsWindow.h"

#include "shell/AddBackupsProgress.h"
#include "shell/LibraryGrids.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"
#include "platform/WorkLock.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace dw {

namespace {

QStringList chooseWithFileDialog(QWidget* parent, bool folder)
{
    if (folder) {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Add a folder of backups"));
        // An empty result means the folder dialog was cancelled, and addBackups then returns at
        // once.
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    }
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Add backups"), QString(),
                                         QStringLiteral("Quorvel Backup TAR files (*.tar)"));
}

QString outcomeText(const AddOutcome& outcome)
{
    QStringList lines;
    // Example: one taken backup gives "1 backup added.", while none or four give "0 backups
    // added." and "4 backups added.".
    lines << (outcome.taken.size() == 1 ? QStringLiteral("1 backup added.")
                                        : QStringLiteral("%1 backups added.").arg(outcome.taken.size()));
    if (outcome.unchanged > 0)
        lines << QStringLiteral("%1 listed backup(s) unchanged: not imported again.").arg(outcome.unchanged);
    if (outcome.cancelled)
        lines << QStringLiteral("The addition was cancelled; the backups not yet imported were left out.");
    // Each problem gets its own line, so a failed addition still says why below the count.
    for (const QString& problem : outcome.problems)
        lines << QStringLiteral("Not added: %1").arg(problem);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

BackupsWindow::BackupsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmBackups"));
    setWindowTitle(QStringLiteral("Backups"));
    // A default that a test may replace, since both Add menu actions call through this member.
    chooseBackups = [this](bool folder) { return chooseWithFileDialog(this, folder); };

    gridBackups = new QTableView(this);
    gridBackups->setObjectName(QStringLiteral("gridBackups"));
    gridBackups->horizontalHeader()->setStretchLastSection(true);
    m_backups = std::make_unique<TableGrid>(gridBackups);
    // Called before the buttons exist, since it needs only the grid and the context.
    refresh();

    auto* buttons = new QDialogButtonBox(this);
    const auto button = [&](const char* name, const QString& text) {
        QPushButton* b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cmdOpenBackup = button("cmdOpenBackup", QStringLiteral("&Open"));
    cmdAddBackups = button("cmdAddBackups", QStringLiteral("&Add backups\u2026"));
    cmdRemoveBackup = button("cmdRemoveBackup", QStringLiteral("&Remove"));
    cmdCompareBackups = button("cmdCompareBackups", QStringLiteral("Co&mpare\u2026"));
    buttons->addButton(QDialogButtonBox::Close);
    auto* addMenu = new QMenu(cmdAddBackups);
    // With the menu set, a click on the button opens it, so adding always goes through one of
    // these two choices.
    addMenu->addAction(QStringLiteral("Backup &files\u2026"), this, [this] { addBackups(chooseBackups(false)); });
    addMenu->addAction(QStringLiteral("A f&older of backups\u2026"), this, [this] { addBackups(chooseBackups(true)); });
    cmdAddBackups->setMenu(addMenu);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gridBackups, 1);
    layout->addWidget(buttons);
    resize(900, 360);

    // The wrapped action runs only when the current row gives a positive number and the function
    // is set; otherwise the click does nothing.
    const auto withCurrent = [this](const std::function<void(qint64)>& action) {
        return [this, &action] {
            if (const qint64 number = currentNumber(); number > 0 && action)
                action(number);
        };
    };
    connect(cmdOpenBackup, &QPushButton::clicked, this, withCurrent(onOpen));
    connect(cmdCompareBackups, &QPushButton::clicked, this, withCurrent(onCompare));
    connect(cmdRemoveBackup, &QPushButton::clicked, this, &BackupsWindow::removeCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_backups->onDoubleClick = withCurrent(onOpen);
}

BackupsWindow::~BackupsWindow() = default;

void BackupsWindow::refresh()
{
    setGridColumns(*m_backups, {{"BackupDate", "Backup date"},
                                {"Path", "Path"},
                                {"FileTime", "File time"},
                                {"Owners", "Owners"},
                                {"Messages", "Messages"},
                                {"Complete", "Complete"},
                                {"ImportedAt", "Imported"},
                                {"BackupId", "Number", true}});
    std::vector<BackupEntry> entries;
    // A catalogue that cannot be read leaves the columns in place and no rows, after one message
    // box.
    try {
        entries = BackupLibrary(BackupLibrary::catalogPath(m_ctx.folders())).entries();
    } catch (const Failure& failure) {
        m_ctx.dialogs->message(QStringLiteral("The backup library cannot be read: %1").arg(failure.description()));
    }
    const QLocale locale;
    for (const BackupEntry& entry : entries)
        appendGridRow(*m_backups, {entry.backupDate(), QDir::toNativeSeparators(entry.path),
                                   entry.fileTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.owners,
                                   locale.toString(entry.messages), entry.complete ? QStringLiteral("Yes") : QStringLiteral("No"),
                                   entry.importedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.number});
    // Fitted after the rows are in, so the widths follow the longest texts.
    m_backups->FitColumns(0, m_backups->ColumnCount() - 1);
}

qint64 BackupsWindow::currentNumber() const
{
    const int row = m_backups->CurrentRow();
    // A cell that is not a number converts to 0, the same as no current row.
    return row >= 1 ? gridText(*m_backups, row, "BackupId").toLongLong() : 0;
}

void BackupsWindow::addBackups(const QStringList& paths)
{
    // An empty list is what a cancelled file or folder dialog gives.
    if (paths.isEmpty())
        return;
    AddOutcome outcome;
    {
        const std::unique_ptr<WorkLock> lock = holdWorkLock(m_ctx, QStringLiteral("adding backups"));
        // Without the lock nothing was added, so neither the grid nor a message is updated.
        if (!lock)
            return;
        AddBackupsProgress progress(this);
        BoxesEndProgress progressGoesFirst(m_ctx.dialogs, [&progress] { progress.window().hide(); });
        try {
            outcome = dw::addBackups(m_ctx, paths, [&progress](const AddProgress& state) { return progress.report(state); });
        } catch (const Failure& failure) {
            // A thrown Failure becomes one more problem line, so the outcome box still appears and
            // names it.
            outcome.problems << failure.description();
        }
    }
    // Listed again after the lock is released, whatever the outcome.
    refresh();
    m_ctx.dialogs->message(outcomeText(outcome));
}

void BackupsWindow::removeCurrent()
{
    const int row = m_backups->CurrentRow();
    if (row < 1) {
        m_ctx.dialogs->message(QStringLiteral("Select the backup to remove first."));
        return;
    }
    const QString path = gridText(*m_backups, row, "Path");
    try {
        BackupLibrary library(BackupLibrary::catalogPath(m_ctx.folders()));
        // The main window would go on listing messages the library no longer holds.
        if (m_ctx.MessageStoreConnectString == library.storeOf(currentNumber())) {
            m_ctx.dialogs->message(QStringLiteral("%1 is the backup open in the main window: open another one first.").arg(path));
            return;
        }
        if (m_ctx.dialogs->message(QStringLiteral("Remove %1 from the backup library?\n\nThe messages kept for it go "
                                                  "with it; the backup file itself stays where it is.")
                                       .arg(path),
                                   MsgButtons::YesNo)
            != MsgAnswer::Yes)
            return;
        // Taken only after the question, so the lock is not held while the user answers.
        const std::unique_ptr<WorkLock> lock = holdWorkLock(m_ctx, QStringLiteral("removing a backup"));
        if (!lock)
            return;
        library.remove(currentNumber());
    } catch (const Failure& failure) {
        // A failure from opening the library, looking up its store or removing the entry ends
        // here, with the path named.
        m_ctx.dialogs->message(QStringLiteral("%1 could not be removed: %2").arg(path, failure.description()));
    }
    // Runs after a removal and after a failure, but not after the early returns above.
    refresh();
}

} // namespace dw
