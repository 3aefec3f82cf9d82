// dredgewell-cli add PATH...: backup files, or folders searched for them, into the backup library;
// each backup not listed, or whose file changed, is imported. Progress on standard error; each
// backup taken in is printed as `backups` prints it.
#include "cli/CliOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ImportProgressLine.h"
#include "library/LibraryImport.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"

#include <QElapsedTimer>
#include <QSettings>

namespace dw {

namespace {

// "records 1200, backups 2 of 5, time left 0:41 (PATH)": rewritten in place on a terminal, else a
// line when a backup starts and at most one a second.
class AddProgressText {
public:
    explicit AddProgressText(QTextStream& err) : m_err(err), m_terminal(isTerminal(err)) { m_sinceLine.start(); }
    ~AddProgressText()
    {
        if (m_terminal && m_shown)
            m_err << Qt::endl;
    }
    AddProgressText(const AddProgressText&) = delete;
    AddProgressText& operator=(const AddProgressText&) = delete;

    bool operator()(const AddProgress& state)
    {
        const bool newBackup = state.current != m_current;
        if (!newBackup && m_sinceLine.elapsed() < (m_terminal ? 100 : 1000))
            return true;
        m_current = state.current;
        m_sinceLine.restart();
        const qint64 left = qint64(state.secondsLeft + 0.5);
        const QString text = QStringLiteral("records %1, backups %2 of %3, time left %4 (%5)")
                                 .arg(state.records)
                                 .arg(state.backupsDone)
                                 .arg(state.backupsTotal)
                                 .arg(state.secondsLeft < 0 ? QStringLiteral("unknown")
                                                            : QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0')))
                                 .arg(printable(state.current));
        if (m_terminal)
            m_err << '\r' << text.leftJustified(m_width) << Qt::flush;
        else
            m_err << text << Qt::endl;
        m_width = int(text.size());
        m_shown = true;
        return true;
    }

private:
    QTextStream& m_err;
    bool m_terminal;
    QElapsedTimer m_sinceLine;
    QString m_current;
    int m_width = 0;
    bool m_shown = false;
};

} // namespace

int addCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    if (!arguments.problem.isEmpty())
        return wrongCommandLine(err, "add", arguments.problem);
    if (arguments.rest.isEmpty())
        return wrongCommandLine(err, "add", QStringLiteral("add needs a backup file or a folder of them"));
    const std::unique_ptr<WorkLock> lock = lockOrSay(ctx, QStringLiteral("importing a backup"), err);
    if (!lock)
        return ExitBusy;
    AddOutcome outcome;
    try {
        AddProgressText progress(err);
        outcome = addBackups(ctx, arguments.rest, std::ref(progress));
        // Later commands work on the store of the backup imported last.
        ctx.settings()->remove(QLatin1String(BackupInUseKey));
        BackupLibrary library(BackupLibrary::catalogPath(ctx.folders()));
        for (const qint64 number : outcome.taken)
            if (const std::optional<BackupEntry> entry = library.entry(number))
                out << backupLine(*entry) << '\n';
        out.flush();
    } catch (const Failure& failure) {
        return fail(err, failure.description());
    }
    if (outcome.unchanged > 0)
        err << "dredgewell-cli: " << outcome.unchanged << " backup(s) already in the library and unchanged" << Qt::endl;
    for (const QString& problem : outcome.problems)
        err << "dredgewell-cli: " << printableLines(problem) << Qt::endl;
    return outcome.problems.isEmpty() ? 0 : 1;
}

} // namespace dw
