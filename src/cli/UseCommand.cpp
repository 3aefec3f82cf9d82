// dredgewell-cli use BACKUP: makes a backup of the library the one later commands work on, at once
// when its file is unchanged, else after importing it again (progress on standard error).
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ImportProgressLine.h"
#include "import/BackupLoader.h"
#include "library/LibraryImport.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"

#include <QSettings>

namespace dw {

int useCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    const QString name = arguments.rest.first();
    std::optional<ReopenedBackup> reopened;
    try {
        const std::optional<BackupEntry> listed = BackupLibrary(BackupLibrary::catalogPath(ctx.folders())).resolve(name);
        // Only an import needs the data folder to itself.
        std::unique_ptr<WorkLock> lock;
        if (listed && !BackupLibrary::unchanged(*listed)) {
            err << "dredgewell-cli: " << printable(listed->path) << " has changed since it was added; importing it again"
                << Qt::endl;
            lock = lockOrSay(ctx, QStringLiteral("importing a backup"), err);
            if (!lock)
                return ExitBusy;
        }
        const std::unique_ptr<DumpProgress> progress = importProgressFor(err);
        reopened = reopenBackup(ctx, name, progress.get(), QTimeZone::systemTimeZone());
    } catch (const Failure& failure) {
        return fail(err, failure.description());
    }
    if (reopened->imported) {
        for (const QString& problem : reopened->imported->problems)
            err << "dredgewell-cli: " << printableLines(problem) << Qt::endl;
        out << importSummaryText(double(reopened->entry.messages), reopened->imported->recordCount) << Qt::endl;
    }
    // Both in one write of the settings file.
    const std::unique_ptr<QSettings> settings = ctx.settings();
    settings->setValue(QLatin1String(LastBackupPathKey), reopened->entry.path);
    settings->setValue(QLatin1String(BackupInUseKey), reopened->entry.path);
    out << backupLine(reopened->entry) << Qt::endl;
    return 0;
}

} // namespace dw
