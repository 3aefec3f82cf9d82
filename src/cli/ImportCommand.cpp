// dredgewell-cli import BACKUP.tar: the same store and summary as the window; progress on stderr.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "import/BackupLoader.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/MainFormState.h"

#include <QFileInfo>

#include <utility>

namespace dw {

namespace {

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

// While it lives, notes every message shown through ctx.dialogs: on the command line each one the
// import shows is a problem (no store, no dump, a store that could not be written), not a success.
class NotedDialogs : public Dialogs {
public:
    explicit NotedDialogs(AppContext& ctx) : m_ctx(ctx), m_inner(std::exchange(ctx.dialogs, this)) {}
    ~NotedDialogs() override { m_ctx.dialogs = m_inner; }
    NotedDialogs(const NotedDialogs&) = delete;
    NotedDialogs& operator=(const NotedDialogs&) = delete;

    MsgAnswer message(const QString& text, MsgButtons buttons, const QString& title) override
    {
        m_shown = true;
        return m_inner->message(text, buttons, title);
    }
    QString openFile(const OpenFileRequest& request) override { return m_inner->openFile(request); }
    bool shown() const { return m_shown; }

private:
    AppContext& m_ctx;
    Dialogs* m_inner;
    bool m_shown = false;
};

} // namespace

int importCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QFileInfo backup(arguments.first());
    if (!backup.isFile())
        return fail(err, QStringLiteral("%1: no such file").arg(arguments.first()));
    if (!backup.isReadable())
        return fail(err, QStringLiteral("%1: not readable").arg(arguments.first()));
    MainFormState form;
    ConsoleProgress progress(err);
    NotedDialogs problems(ctx);
    const int recordCount =
        importBackup(ctx, form, backup.absoluteFilePath(), &progress, QTimeZone::systemTimeZone());
    if (recordCount < 1)
        return fail(err, QStringLiteral("no records were read from %1").arg(arguments.first()));
    if (problems.shown())
        return fail(err, QStringLiteral("the import of %1 did not complete").arg(arguments.first()));
    out << importSummaryText(form.TotalMessages, recordCount) << Qt::endl;
    return 0;
}

} // namespace dw
