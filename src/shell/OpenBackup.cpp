/*
 * Runs the open-backup flow: choose a TAR file, take the work lock, and import under a splash
 * progress window while the main window is disabled. Afterwards it shows any problems, the summary
 * and any damage warning, and saves the last folder. DisabledWhileImporting re-enables the window
 * however ConnectToTARFile ends, whether it returns or throws.
 */
#include "shell/OpenBackup.h"

#include "import/BackupLoader.h"
#include "library/LibraryImport.h"
#include "shell/ProgressWindow.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/WorkLock.h"
#include "support/Log.h"

#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace dw {

namespace {

// The main window takes no input while an import runs, and takes it again however the import ends.
class DisabledWhileImporting {
public:
    // A null window is allowed; then nothing is disabled or enabled.
    explicit DisabledWhileImporting(QWidget* window) : m_window(window)
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~DisabledWhileImporting()
    {
        if (m_window)
            m_window->setEnabled(true);
    }
    DisabledWhileImporting(const DisabledWhileImporting&) = delete;
    DisabledWhileImporting& operator=(const DisabledWhileImporting&) = delete;

private:
    QWidget* m_window;
};

} // namespace

std::optional<OpenedBackup> ConnectToTARFile(AppContext& ctx, MainFormState& form, QWidget* mainWindow, const QTimeZone& zone)
{
    QString chosen;
    // If reading the settings or showing the dialog fails, a numbered error is shown and chosen
    // stays empty, so the function returns nothing.
    runStep([&] {
        if (form.LastFolder.isEmpty())
            form.LastFolder = ctx.settings()
                                  ->value(QStringLiteral("ApplicationSettings/LastFolderPath"), ctx.folders().writableFolder())
                                  .toString();
        chosen = ctx.dialogs->openFile({QStringLiteral("Select Quorvel backup file to view"), form.LastFolder,
                                        QStringLiteral("Quorvel Backup TAR files | *.tar")});
    }, [&](const Failure& failure) {
        ctx.dialogs->message(numberedReport(QStringLiteral("Error "), failure, QStringLiteral("ConnectToTARFile"),
                                            OwnerKind::Form, QStringLiteral("frmMain")));
    });
    // Any path shorter than three characters, the empty one included, counts as no choice.
    if (chosen.size() < 3)
        return std::nullopt;
    std::unique_ptr<WorkLock> lock = holdWorkLock(ctx, QStringLiteral("importing a backup"));
    // Without the lock no import starts and the main window is never disabled.
    if (!lock)
        return std::nullopt;

    DisabledWhileImporting disabled(mainWindow);
    frmSplash splash;
    splash.placeOver(mainWindow);
    splash.showTopmost();
    BoxesEndProgress splashGoesFirst(ctx.dialogs, [&splash] { splash.hide(); });
    // The folder is stored before the import, so it is remembered even when the import loads
    // nothing.
    form.LastFolder = QFileInfo(chosen).absolutePath();
    QString libraryProblem;
    const ImportOutcome outcome = importIntoLibrary(ctx, form, chosen, &splash, zone, libraryProblem);
    if (!libraryProblem.isEmpty() && ctx.log)
        ctx.log->WriteLogLine(libraryProblem);
    // The lock is released before the message boxes below, which wait for the user.
    lock.reset();
    for (const QString& problem : outcome.problems)
        ctx.dialogs->message(problem);
    if (outcome.recordCount > 0)
        ctx.dialogs->message(importSummaryText(form.TotalMessages, outcome.recordCount));
    if (outcome.damage)
        ctx.dialogs->message(damagedBackupWarning(*outcome.damage, outcome.recordCount));
    splash.hide();
    // The folder is saved to the settings so the next dialog opens there.
    ctx.settings()->setValue(QStringLiteral("ApplicationSettings/LastFolderPath"), form.LastFolder);
    return outcome.backup;
}

} // namespace dw
