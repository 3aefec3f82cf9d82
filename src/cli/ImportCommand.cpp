// dredgewell-cli import BACKUP.tar: the same store and summary as the window; progress and a damaged
// backup's warning on stderr.
#include "cli/CliOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ImportProgressLine.h"
#include "import/BackupLoader.h"
#include "library/LibraryImport.h"
#include "platform/AppContext.h"
#include "platform/MainFormState.h"
#include "platform/PrintableText.h"

#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace dw {

int importCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    const QString path = arguments.rest.first();
    const QFileInfo backup(path);
    if (!backup.isFile())
        return fail(err, QStringLiteral("%1: no such file").arg(path));
    if (!backup.isReadable())
        return fail(err, QStringLiteral("%1: not readable").arg(path));
    const std::unique_ptr<WorkLock> lock = lockOrSay(ctx, QStringLiteral("importing a backup"), err);
    if (!lock)
        return ExitBusy;
    MainFormState form;
    ImportOutcome outcome;
    QString libraryProblem;
    {
        const std::unique_ptr<DumpProgress> progress = importProgressFor(err);
        outcome = importIntoLibrary(ctx, form, backup.absoluteFilePath(), progress.get(), QTimeZone::systemTimeZone(),
                                    libraryProblem);
    } // the progress line ends before the problems and the result are told
    // Later commands work on this import's store, not on a backup `use` opened.
    ctx.settings()->remove(QLatin1String(BackupInUseKey));
    for (const QString& problem : outcome.problems)
        err << printableLines(problem) << Qt::endl;
    const auto warnIfDamaged = [&] {
        if (outcome.damage)
            err << "dredgewell-cli: " << damagedBackupWarning(*outcome.damage, outcome.recordCount) << Qt::endl;
    };
    if (outcome.recordCount < 1) {
        warnIfDamaged();
        return fail(err, QStringLiteral("no records were read from %1").arg(path));
    }
    // Each problem is one the window shows in a box: the store is not what a whole import makes.
    if (!outcome.problems.isEmpty()) {
        warnIfDamaged();
        return fail(err, QStringLiteral("the import of %1 did not complete").arg(path));
    }
    out << importSummaryText(form.TotalMessages, outcome.recordCount) << Qt::endl;
    warnIfDamaged();
    if (!libraryProblem.isEmpty())
        err << "dredgewell-cli: " << printableLines(libraryProblem) << Qt::endl;
    return outcome.damage ? ExitDamagedBackup : 0;
}

} // namespace dw
