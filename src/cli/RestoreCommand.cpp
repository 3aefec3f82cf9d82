/*
 * Runs the restore command from the command line. It checks the options, then reads the chosen
 * messages from the backup. After that it logs into the directory, finds the one target subscriber
 * and its mailbox, and takes the data-folder lock. Finally it plans the batch and either prints a
 * dry run or sends the messages. The backup is read before any login, so a bad id or store fails
 * without touching the network. Result rows go to out as tab-separated lines, and everything else
 * goes to err. Each exit is one of the RestoreExit values.
 */
#include "cli/RestoreCommand.h"

#include "platform/CodePageText.h"
#include "cli/CliOutput.h"
#include "cli/CommandLine.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "remote/DirectoryConnection.h"
#include "remote/DirectoryLogin.h"
#include "remote/LastSavedLogin.h"
#include "remote/RemoteDB.h"
#include "remote/SubscriberSearch.h"
#include "restore/BatchRestore.h"
#include "restore/QuotaChecks.h"
#include "restore/SmtpSubmission.h"
#include "store/MessageStoreReader.h"
#include "store/ObjectId.h"

#include <QFile>

#include <optional>

namespace dw {

namespace {

// Connection details for logIntoDirectory. The port is kept as the text it was given in.
struct Login {
    QString server;
    QString port;
    QString login;
    QString password;
};

// Returns status unchanged so that callers can write "return say(...)". Callers that pick their
// own exit status pass 0.
int say(QTextStream& err, int status, const QString& message)
{
    err << "dredgewell-cli restore: " << printableLines(message) << Qt::endl;
    return status;
}

int usage(QTextStream& err, const QString& problem)
{
    return wrongCommandLine(err, "restore", problem);
}

// The login from the options, else this user's saved one; nothing after saying why.
std::optional<Login> loginOf(AppContext& ctx, const ParsedArguments& options, QTextStream& err, int& status)
{
    // restoreCommand has already checked that --server, --port and --login come together, so
    // --server alone stands for all three.
    if (options.values.contains(QStringLiteral("--server"))) {
        Login login{options.values.value(QStringLiteral("--server")), options.values.value(QStringLiteral("--port")),
                    options.values.value(QStringLiteral("--login")), QString()};
        if (options.values.contains(QStringLiteral("--password-file"))) {
            QFile file(options.values.value(QStringLiteral("--password-file")));
            if (!file.open(QIODevice::ReadOnly)) {
                // The exit status goes back through status, because the optional result cannot
                // carry it.
                status = say(err, RestoreUsage, QStringLiteral("cannot read the password file %1").arg(file.fileName()));
                return std::nullopt;
            }
            // Only the first line counts, without a carriage return: "secret\r\nmore" gives
            // "secret".
            login.password = QString::fromUtf8(file.readAll()).section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
        } else {
            // This is the value takeEnvironmentPassword stored at the start of restoreCommand.
            login.password = ctx.environmentPassword;
        }
        return login;
    }
    const std::optional<SavedLogin> saved = lastSavedLogin(ctx);
    if (!saved) {
        status = say(err, RestoreLoginFailed,
                     QStringLiteral("no saved login; give --server, --port and --login (log in once in the window to save one)"));
        return std::nullopt;
    }
    return Login{saved->server, saved->port, saved->login, saved->password};
}

bool logIn(AppContext& ctx, const Login& login, QTextStream& err)
{
    const DirectoryLoginResult result = logIntoDirectory(ctx, login.server, login.port, login.login, login.password);
    try {
        if (result.connected) {
            // This asks the server to wait up to 30 seconds for a lock instead of failing at once.
            // It runs inside the try, so a Failure here also counts as a failed login.
            ctx.cnRemoteDB->query(QStringLiteral("SET LOCK MODE TO WAIT 30"));
            return true;
        }
        say(err, 0, result.failure ? QStringLiteral("login to %1 failed: %2").arg(login.server, result.failure->description())
                                   : QStringLiteral("login to %1 failed").arg(login.server));
    } catch (const Failure& failure) {
        say(err, 0, QStringLiteral("login to %1 failed: %2").arg(login.server, failure.description()));
    }
    // Every failure path clears the connection, so no half-open connection stays in the context.
    ctx.cnRemoteDB.reset();
    return false;
}

// The one subscriber with this alias; otherwise the candidates on err and nothing.
std::optional<RestoreTarget> targetOf(AppContext& ctx, const QString& alias, QTextStream& err)
{
    const SubscriberQuery query = subscriberAliasQuery(alias);
    RecordSet rs;
    QString error;
    if (!bOpenRecordset(ctx, &rs, query.statement, error, query.params)) {
        say(err, 0, QStringLiteral("the subscriber search failed:%1").arg(error));
        return std::nullopt;
    }
    // Narrow text from the directory arrives as the ANSI view of its bytes, as in the search grid.
    const auto text = [&rs](const char* field) { return DecodeAnsiAsUtf8(rs.value(QLatin1String(field)).toString()); };
    QList<RestoreTarget> found;
    QStringList candidates;
    // moveFirst gives false on an empty result, so the loop body never runs.
    for (bool any = rs.moveFirst(); any && !rs.eof(); rs.moveNext()) {
        found.append({text("ObjectID"), text("SMTPAddress"), text("DisplayName")});
        candidates.append(QStringLiteral("  ") + tabSeparated({text("Alias"), text("DisplayName"), text("SMTPAddress")}));
    }
    // Only an exact single match is used; zero or several matches are reported, never guessed at.
    if (found.size() == 1)
        return found.first();
    if (found.isEmpty())
        say(err, 0, QStringLiteral("no subscriber has the alias %1").arg(alias));
    else
        say(err, 0, QStringLiteral("%1 subscribers match the alias %2; give one of:\n%3")
                        .arg(found.size()).arg(alias, candidates.join(QLatin1Char('\n'))));
    return std::nullopt;
}

class ConsoleBatchProgress : public BatchObserver {
public:
    // Progress goes to err so that out holds only result rows.
    explicit ConsoleBatchProgress(QTextStream& err) : m_err(err) {}
    void starting(int index, int count, const StoredMessage& message) override
    {
        // index is 0-based, so the first message prints as "1 of N".
        m_err << index + 1 << " of " << count << ": " << printable(message.MessageObjectID) << Qt::endl;
    }
    // There is no way to cancel from the console, so the batch always runs to its own end.
    bool cancelRequested() override { return false; }

private:
    QTextStream& m_err;
};

} // namespace

int restoreCommand(AppContext& ctx, const ParsedArguments& options, QTextStream& out, QTextStream& err)
{
    // This is taken before any check, so that the password is removed from the environment even
    // when the command line is wrong.
    takeEnvironmentPassword(ctx);
    if (!options.problem.isEmpty())
        return usage(err, options.problem);
    const auto given = [&options](const char* option) { return options.values.contains(QLatin1String(option)); };
    const auto value = [&options](const char* option) { return options.values.value(QLatin1String(option)); };
    const QStringList ids = options.rest;
    const bool byOwner = given("--owner");
    // This is true when neither ids nor --owner are given (true == true) or when both are (false
    // == false).
    if (ids.isEmpty() == !byOwner)
        return usage(err, QStringLiteral("give message object ids or --owner ADDRESS (not both)"));
    if (!given("--to"))
        return usage(err, QStringLiteral("--to ALIAS is required"));
    // Each option counts as 1, so only a total of 0 or 3 is allowed.
    const int loginOptions = int(given("--server")) + int(given("--port")) + int(given("--login"));
    if (loginOptions != 0 && loginOptions != 3)
        return usage(err, QStringLiteral("--server, --port and --login go together"));
    int smtpPort = 0;
    if (given("--smtp-port")) {
        bool ok = false;
        smtpPort = value("--smtp-port").toInt(&ok);
        // toInt fails on text, and 0 or 65536 fall outside the port range.
        if (!ok || smtpPort < 1 || smtpPort > 65535)
            return usage(err, QStringLiteral("--smtp-port takes a port number"));
    }

    // commandBackup reports its own reason on err.
    const std::optional<OpenedBackup> backup = commandBackup(ctx, options, err);
    if (!backup)
        return RestoreSomeFailed;
    makeCurrent(ctx, *backup);

    // Ids that cannot be restored fail at once; the others are restored in arrival order.
    QList<BatchMessageResult> refused;
    std::vector<StoredMessage> messages;
    try {
        MessageStoreReader store = backup->reader();
        if (byOwner) {
            messages = store.storedMessagesOf(value("--owner"), MessageOrder::Arrival);
            if (messages.empty())
                return say(err, RestoreSomeFailed,
                           QStringLiteral("the backup holds no messages of %1").arg(value("--owner")));
        } else {
            QStringList valid;
            // Malformed ids are refused without a lookup. Well-formed ids that the store does not
            // return are refused after it.
            for (const QString& id : ids)
                if (!isUsableObjectId(id))
                    refused.append({id, BatchMessageResult::Failed, invalidObjectIdText(id)});
                else
                    valid.append(id);
            messages = store.messagesWithIds(valid);
            for (const QString& id : valid)
                if (std::none_of(messages.begin(), messages.end(), [&id](const StoredMessage& m) { return m.MessageObjectID == id; }))
                    refused.append({id, BatchMessageResult::Failed, QStringLiteral("not in the message store of the backup")});
        }
    } catch (const Failure& failure) {
        return say(err, RestoreSomeFailed, QStringLiteral("cannot read %1: %2").arg(backup->storePath(), failure.description()));
    }

    int status = RestoreAllDone;
    // loginOf overwrites status whenever it returns nothing.
    const std::optional<Login> login = loginOf(ctx, options, err, status);
    if (!login)
        return status;
    if (!logIn(ctx, *login, err))
        return RestoreLoginFailed;
    const std::optional<RestoreTarget> target = targetOf(ctx, value("--to"), err);
    if (!target)
        return RestoreNoSuchTarget;
    const bool dryRun = options.flags.contains(QLatin1String("--dry-run"));
    // A dry run never opens the SMTP connection.
    if (!dryRun && !InitMessageConnection(ctx, smtpPort))
        return RestoreSomeFailed;
    TargetMailbox mailbox;
    // Either field left empty means the target has no usable mailbox, so the restore stops before
    // the lock.
    GetQuotasForUsersMailbox(ctx, target->objectId, mailbox.mailDatabase, mailbox.mailboxId);
    if (mailbox.mailDatabase.isEmpty() || mailbox.mailboxId.isEmpty())
        return say(err, RestoreNoSuchTarget,
                   QStringLiteral("Could not fetch target subscriber's mailbox information.  Make sure the user is fully "
                                  "functional on the Convox server and try again or select a different target user."));

    // A dry run writes nothing; a restore keeps every other writer out of the data folder until it ends.
    std::unique_ptr<WorkLock> lock;
    // The lock is taken only after every check that can fail without writing, and it is held until
    // the function returns.
    if (!dryRun) {
        lock = lockOrSay(ctx, QStringLiteral("restoring messages"), err);
        if (!lock)
            return RestoreBusy;
    }
    BatchRestore batch(ctx, *target, mailbox);
    BatchPlan plan;
    try {
        // Planning reads the restore journal, which may throw.
        plan = batch.plan(messages);
    } catch (const Failure& failure) {
        return say(err, RestoreSomeFailed, QStringLiteral("cannot read the restore journal: ") + failure.description());
    }
    // Refused ids are printed before any planned message.
    for (const BatchMessageResult& r : refused)
        out << tabSeparated({r.objectId, QStringLiteral("failed"), r.detail}) << '\n';

    if (dryRun) {
        for (const StoredMessage& m : plan.messages) {
            const MessageAudio audio = plan.audio.value(m.MessageObjectID);
            // Each row has the id, the audio part count, the bytes and the state. "uncertain" is
            // checked before "already restored".
            out << tabSeparated({m.MessageObjectID, QString::number(audio.parts), QString::number(audio.bytes),
                                 plan.uncertain.contains(m.MessageObjectID)          ? QStringLiteral("uncertain")
                                 : plan.alreadyRestored.contains(m.MessageObjectID) ? QStringLiteral("already restored")
                                                                                    : QStringLiteral("not restored")})
                << '\n';
        }
        out << QStringLiteral("Dry run to %1 <%2>: %3 message(s), %4 bytes of audio, %5 already restored; nothing sent.")
                   .arg(printable(target->displayName), printable(target->smtpAddress))
                   .arg(plan.messages.size())
                   .arg(plan.audioBytes())
                   .arg(plan.alreadyRestored.size())
            << Qt::endl;
        // A dry run fails only for refused ids.
        return refused.isEmpty() ? RestoreAllDone : RestoreSomeFailed;
    }

    ConsoleBatchProgress progress(err);
    // --again is handed to run.
    BatchReport report = batch.run(plan, options.flags.contains(QLatin1String("--again")), progress);
    // The names are indexed by the result's status value, so their order follows the status order.
    static const char* const StatusNames[] = {"sent", "skipped", "failed", "uncertain"};
    for (const BatchMessageResult& r : report.results)
        out << tabSeparated({r.objectId, QLatin1String(StatusNames[r.status]), r.detail}) << '\n';
    // Refused ids are added after the rows are printed, so they show once but still count in the
    // summary.
    report.results = refused + report.results;
    out << printableLines(report.summary(*target)) << Qt::endl;
    // A full mailbox or mail store outranks failed and uncertain messages.
    if (report.stop == BatchReport::MailboxFull || report.stop == BatchReport::MailStoreFull)
        return RestoreMailboxFull;
    // A journal that could not be written leaves the outcome unsure, just as an uncertain message
    // does.
    const bool unsure = report.count(BatchMessageResult::Uncertain) > 0 || report.stop == BatchReport::JournalFailed;
    return report.count(BatchMessageResult::Failed) > 0 || unsure ? RestoreSomeFailed : RestoreAllDone;
}

} // namespace dw
