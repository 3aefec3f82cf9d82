// dredgewell-cli import BACKUP.tar: the same store and summary as the window; progress and a damaged
// backup's warning on stderr.
#include "cli/CliOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ImportProgressLine.h"
#include "import/BackupLoader.h"
#include "platform/AppContext.h"
#include "platform/MainFormState.h"
#include "platform/PrintableText.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

#include <unistd.h>

namespace dw {

namespace {

// Where stderr is not a terminal (a pipe, a log file), every 40 records are a line of their own.
class ConsoleProgress : public DumpProgress {
public:
    explicit ConsoleProgress(QTextStream& err) : m_err(err) {}
    void recordsProcessed(int recordCount) override
    {
        m_err << "Loading data: " << recordCount << " records processed." << Qt::endl;
    }
    void bytesRead(qint64, qint64) override {}

private:
    QTextStream& m_err;
};

bool isTerminal(const QTextStream& stream)
{
    const auto* file = qobject_cast<const QFile*>(stream.device());
    return file && file->handle() >= 0 && isatty(file->handle());
}

} // namespace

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
    {
        std::unique_ptr<DumpProgress> progress;
        if (isTerminal(err))
            progress = std::make_unique<ImportProgressLine>(err);
        else
            progress = std::make_unique<ConsoleProgress>(err);
        outcome = importBackup(ctx, form, backup.absoluteFilePath(), progress.get(), QTimeZone::systemTimeZone());
    } // the progress line ends before the problems and the result are told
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
    return outcome.damage ? ExitDamagedBackup : 0;
}

} // namespace dw
