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
    BackupEntry entry;
    try {
        BackupLibrary library(BackupLibrary::catalogPath(ctx.folders()));
        const std::optional<BackupEntry> listed = library.resolve(name);
        if (!listed)
            return fail(err, QStringLiteral("%1 is not in the backup library").arg(name));
        entry = *listed;
        if (!BackupLibrary::unchanged(entry)) {
            err << "dredgewell-cli: " << printable(entry.path) << " has changed since it was added; importing it again"
                << Qt::endl;
            // Only an import needs the data folder to itself.
            const std::unique_ptr<WorkLock> lock = lockOrSay(ctx, QStringLiteral("importing a backup"), err);
            if (!lock)
                return ExitBusy;
            const std::unique_ptr<DumpProgress> progress = importProgressFor(err);
            const ReimportedBackup again = importAgain(ctx, library, entry, progress.get(), QTimeZone::systemTimeZone());
            for (const QString& problem : again.imported.problems)
                err << "dredgewell-cli: " << printableLines(problem) << Qt::endl;
            entry = again.entry;
            out << importSummaryText(double(entry.messages), again.imported.recordCount) << Qt::endl;
        }
    } catch (const Failure& failure) {
        return fail(err, failure.description());
    }
    // Both in one write of the settings file.
    const std::unique_ptr<QSettings> settings = ctx.settings();
    settings->setValue(QLatin1String(LastBackupPathKey), entry.path);
    settings->setValue(QLatin1String(BackupInUseKey), entry.path);
    out << backupLine(entry) << Qt::endl;
    return 0;
}

} // namespace dw
