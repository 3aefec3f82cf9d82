/*
 * Runs the command-line tool: runCommandLine picks a command from the Commands table by its first
 * argument, checks the argument count and calls the handler. Each handler writes results to out
 * and problems to err. import loads a backup through importBackup while NotedDialogs notes any
 * message it shows. owners and messages query the message store of the backup named by the
 * LastBackupPathKey setting and print tab-separated rows. extract takes one message's files from
 * that same backup. Handlers return 0 on success and 1 on failure; mistakes in the command line
 * itself return 2.
 */
#include "shell/CommandLine.h"

#include "browse/LocalExtraction.h"
#include "import/BackupLoader.h"
#include "import/MessageStore.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/MainFormState.h"
#include "support/ErrorReport.h"

#include <QFileInfo>
#include <QSettings>

#include <optional>
#include <utility>

namespace dw {

namespace {

// One entry of the command table; runCommandLine calls run only when exactly argumentCount
// arguments follow the name, and passes just those arguments.
struct Command {
    const char* name;
    const char* arguments; // shown in the usage text
    int argumentCount;
    int (*run)(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
};

// Import progress for the command line: record counts go to err so that out keeps only the
// summary, and byte counts are dropped.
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

// Prefixes the tool's name and returns 1, the exit code of a failed command, so a handler can end
// with return fail(...).
int fail(QTextStream& err, const QString& message)
{
    err << "dredgewell-cli: " << message << Qt::endl;
    return 1;
}

// While it lives, notes every message shown through ctx.dialogs: on the command line each one the
// import shows is a problem (no store, no dump, a store that could not be written), not a success.
class NotedDialogs : public Dialogs {
public:
    // std::exchange installs this object as ctx.dialogs and keeps the previous one, which the
    // destructor puts back; copying is deleted because a copy would put the same pointer back a
    // second time.
    explicit NotedDialogs(AppContext& ctx) : m_ctx(ctx), m_inner(std::exchange(ctx.dialogs, this)) {}
    ~NotedDialogs() override { m_ctx.dialogs = m_inner; }
    NotedDialogs(const NotedDialogs&) = delete;
    NotedDialogs& operator=(const NotedDialogs&) = delete;

    // Any message counts, whatever its buttons or answer, and it is still passed on so the text
    // reaches the user.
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

// One row per record; tabs and line breaks inside values would break the rows, so they become spaces.
void printRows(RecordSet& rows, QTextStream& out)
{
    // moveFirst reports whether a first record exists, so an empty result prints nothing.
    for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const QVariant value = rows.value(i);
            // Date-times get one fixed format with seconds and no zone; every other value uses its
            // plain string form.
            QString text = value.typeId() == QMetaType::QDateTime
                               ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : value.toString();
            text.replace(QLatin1Char('\t'), QLatin1Char(' '))
                .replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            fields.append(text);
        }
        out << fields.join(QLatin1Char('\t')) << '\n';
    }
    out.flush();
}

// The store of the backup imported last, or nothing (with the reason on err).
std::optional<QString> lastStore(const AppContext& ctx, QTextStream& err)
{
    const QString backup = ctx.settings()->value(QLatin1String(LastBackupPathKey)).toString();
    if (backup.isEmpty()) {
        fail(err, QStringLiteral("no backup has been imported yet; run: dredgewell-cli import BACKUP.tar"));
        return std::nullopt;
    }
    // Only the backup's file name, not its folder, is handed to messageStorePath.
    const QString store = messageStorePath(ctx, QFileInfo(backup).fileName());
    // A recorded backup without its store file fails here, naming both paths, before any query is
    // run.
    if (!QFileInfo::exists(store)) {
        fail(err, QStringLiteral("the message store of %1 is missing (%2); import the backup again").arg(backup, store));
        return std::nullopt;
    }
    return store;
}

int queryLastStore(AppContext& ctx, const QString& sql, const QVariantList& params, QTextStream& out,
                   QTextStream& err)
{
    const std::optional<QString> store = lastStore(ctx, err);
    if (!store)
        return 1;
    // A Failure from opening or querying the store becomes exit code 1, with the store path and
    // its description.
    try {
        RecordSet rows = SqliteDb(*store).query(sql, params);
        printRows(rows, out);
        return 0;
    } catch (const Failure& failure) {
        return fail(err, QStringLiteral("cannot read %1: %2").arg(*store, failure.description()));
    }
}

int importCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QFileInfo backup(arguments.first());
    if (!backup.isFile())
        return fail(err, QStringLiteral("%1: no such file").arg(arguments.first()));
    if (!backup.isReadable())
        return fail(err, QStringLiteral("%1: not readable").arg(arguments.first()));
    MainFormState form;
    ConsoleProgress progress(err);
    // It stays installed until return, so every message shown during importBackup is noted; the
    // record count is checked first, so an import that read nothing reports that rather than the
    // general message.
    NotedDialogs problems(ctx);
    const int recordCount =
        importBackup(ctx, form, backup.absoluteFilePath(), &progress, QTimeZone::systemTimeZone());
    if (recordCount < 1)
        return fail(err, QStringLiteral("no records were read from %1").arg(arguments.first()));
    // A shown message fails the command even when records were read.
    if (problems.shown())
        return fail(err, QStringLiteral("the import of %1 did not complete").arg(arguments.first()));
    out << importSummaryText(form.TotalMessages, recordCount) << Qt::endl;
    return 0;
}

int ownersCommand(AppContext& ctx, const QStringList&, QTextStream& out, QTextStream& err)
{
    return queryLastStore(ctx, QStringLiteral("SELECT Alias, DisplayName, SMTPAddress FROM Users"), {}, out, err);
}

int messagesCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // Owners are one per address in any letter case, so their messages are too.
    return queryLastStore(ctx, QStringLiteral("SELECT * FROM Messages WHERE ToAddress = ? COLLATE UNICODE_NOCASE"),
                          {arguments.first()}, out, err);
}

// The files of one message of the backup imported last, into the work folder, as the Extract
// button takes them; the folder and the count on standard output.
int extractCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QString objectId = arguments.first();
    // The id length is checked before the settings are read, so a short id fails without touching
    // any store.
    if (objectId.size() < MinimumObjectIdLength)
        return fail(err, QStringLiteral("Invalid message objectID value found for that message:") + objectId);
    const std::optional<QString> store = lastStore(ctx, err);
    if (!store)
        return 1;
    // Both fields stay set on ctx after the command returns; extractMessageFiles is then called
    // with this ctx.
    ctx.MessageStoreConnectString = *store;
    ctx.BackupTarPath = ctx.settings()->value(QLatin1String(LastBackupPathKey)).toString();
    const ExtractedMessage extracted = extractMessageFiles(ctx, objectId);
    if (extracted.count < 1)
        return fail(err, QStringLiteral("No messages found in the tar file for that message."));
    out << extracted.folder << '\t' << extracted.count << Qt::endl;
    return 0;
}

// This order is the order of the usage text; names are matched exactly, letter case included.
const Command Commands[] = {
    {"import", "BACKUP.tar", 1, importCommand},
    {"owners", "", 0, ownersCommand},
    {"messages", "ADDRESS", 1, messagesCommand},
    {"extract", "OBJECTID", 1, extractCommand},
};

int usage(QTextStream& err, const QString& problem)
{
    err << "dredgewell-cli: " << problem << "\nusage:\n";
    for (const Command& command : Commands)
        err << "  dredgewell-cli " << command.name << (*command.arguments ? " " : "") << command.arguments << '\n';
    err.flush();
    // 2 keeps command-line mistakes apart from failed commands, which return 1.
    return 2;
}

} // namespace

// Nobody answers on the command line: the text goes to err, a yes/no question gets Yes and
// anything else Ok, so the import never waits.
MsgAnswer ConsoleDialogs::message(const QString& text, MsgButtons buttons, const QString&)
{
    m_err << text << Qt::endl;
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

int runCommandLine(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty())
        return usage(err, QStringLiteral("no command given"));
    for (const Command& command : Commands) {
        if (arguments.first() != QLatin1String(command.name))
            continue;
        const QStringList rest = arguments.mid(1);
        // For example "messages" without an address prints "messages takes 1 argument(s)" and the
        // usage, and returns 2.
        if (rest.size() != command.argumentCount)
            return usage(err, QStringLiteral("%1 takes %2 argument(s)").arg(command.name).arg(command.argumentCount));
        return command.run(ctx, rest, out, err);
    }
    return usage(err, QStringLiteral("unknown command '%1'").arg(arguments.first()));
}

} // namespace dw
