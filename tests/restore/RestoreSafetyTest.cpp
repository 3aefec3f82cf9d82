// What a restore sends, and that it sends it once: a message's parts are its own audio, matched
// literally; the journal is read before each message and claims it before its data goes out; an
// address never steers the SMTP conversation; the alias is the alias; one writer per data folder.
// A backup imported, the directory behind the SQLite ODBC driver, a real SMTP server.
#include "CliRun.h"
#include "DumpFixture.h"
#include "ReceivedMessage.h"
#include "SmtpTestServer.h"
#include "SqliteDirectory.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"
#include "WavFiles.h"
#include "components/MailSession.h"
#include "platform/SqliteDb.h"
#include "platform/WorkLock.h"
#include "restore/BatchRestore.h"
#include "restore/QuotaChecks.h"
#include "restore/SmtpSubmission.h"
#include "store/MessageStoreReader.h"
#include "store/RestoreJournal.h"
#include "platform/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <unistd.h>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

const QString Plain = QStringLiteral("0000000001AAAA");  // beside it a log named after it
const QString Star = QStringLiteral("**0000002*");       // "*" in an id is a character
const QString Sub = QStringLiteral("0000000003CC");      // a folder of other owners' audio carries it
const QString Twice = QStringLiteral("0000000005EEEE");  // twice in the dump
const QString Mute = QStringLiteral("0000000006FFFF");   // no audio, only a text file
const QString CrFrom = QStringLiteral("0000000007GGGG"); // a bare CR in its stored From address
const QStringList Ids{Plain, Star, Sub, Twice, Mute, CrFrom};
const QString Owner = QStringLiteral("ann@corp.example");

// Lets the batch run every message: it shows no progress and never asks to cancel.
struct Quiet : BatchObserver {
    void starting(int, int, const StoredMessage&) override {}
    bool cancelRequested() override { return false; }
};

class RestoreSafety : public ::testing::Test {
public:
    // Builds one backup whose members each test a rule a restore must keep, and imports it through
    // the command line. It then writes a bad sender address straight into the imported store.
    void SetUp() override
    {
        tc.processes.runForReal = true;
        QFile::copy(QStringLiteral(DW_APP_DIR "/wavcat"), ctx().folders().wavcatProgram());
        backup = tc.dir.filePath(QStringLiteral("week12.tar"));
        QList<FixtureMessage> records;
        for (int i = 0; i < Ids.size(); ++i)
            records.append({Ids[i].toUtf8(), "\"Ann Owner\" <ann@corp.example>", "Message " + QByteArray::number(i),
                            "Mon, 12 Jan 2026 1" + QByteArray::number(i) + ":00:00 +0000"});
        // Appends a copy of the record at index 3, Twice, so the dump holds that message twice;
        // the batch must still send it only once.
        records.append(records[3]);
        // Each message's tone comes from different arguments, so no two messages share audio and
        // expectOwnAudio can tell them apart.
        for (int i = 0; i < Ids.size(); ++i)
            audio.append(toneBytes(tc.dir.path(), 300 + 50 * i, 400.0 + 100 * i));
        // This audio belongs to no message restored here, so it must never reach the server.
        const QByteArray other = toneBytes(tc.dir.path(), 999, 1234.0);
        // The members are traps. 0000000021DDDD_0.wav would match Star's id if '*' were read as a
        // wildcard. Sub's id names an archive folder that holds another id's file. Mute has only a
        // text file. Plain has a text log beside its audio.
        writeTar(backup, {{"db/tbl_BodyPart.data", dumpOf(records)},
                          {"audio/" + Plain.toUtf8() + "_0.wav", audio[0]},
                          {"logs/restore_" + Plain.toUtf8() + ".txt", "not audio...\n"},
                          {"audio/" + Star.toUtf8() + "_0.wav", audio[1]},
                          {"audio/0000000021DDDD_0.wav", other},
                          {"audio/" + Sub.toUtf8() + "_0.wav", audio[2]},
                          {"archive/" + Sub.toUtf8() + "_old/0000000009ZZZZ_0.wav", other},
                          {"audio/" + Twice.toUtf8() + "_0.wav", audio[3]},
                          {"notes/" + Mute.toUtf8() + ".txt", "no audio here"},
                          {"audio/" + CrFrom.toUtf8() + "_0.wav", audio[5]}});
        // The message store exists only after this import, so a failed import stops the test here.
        const CliRun imported = cli({"import", backup});
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
        ctx().MessageStoreConnectString = ctx().folders().messageStore(QStringLiteral("week12.tar"));
        ctx().BackupTarPath = backup;
        // CrFrom's stored From now holds a carriage return followed by a second SMTP command. The
        // batch must refuse this message rather than send the value.
        SqliteDb(ctx().MessageStoreConnectString)
            .run("UPDATE Messages SET FromAddress = ? WHERE MessageObjectID = ?",
                 {QStringLiteral("vm@corp.example\rRCPT TO:<eve@elsewhere.example>"), CrFrom});

        // At first this is the only subscriber, and its object id sub-1 is the target's.
        directory.add({"jdoe", "Jane Doe", "sub-1", "jdoe@convox.example"});
        // Each command line run opens its directory connection through this.
        ctx().openDirectoryConnection = [this](const QString&) { return directory.connect(); };
    }
    AppContext& ctx() { return tc.ctx; }

    CliRun cli(const QStringList& arguments) { return runCli(ctx(), arguments); }
    // The login from the command line, the password from the environment.
    CliRun restoreCli(const QStringList& arguments)
    {
        // Set again before each run, because a run removes it from the environment, as the alias
        // test checks.
        qputenv("DREDGEWELL_PASSWORD", "secret");
        const QStringList login{"--server", "127.0.0.1", "--port", "20532", "--login", "admin"};
        return cli(QStringList{"restore"} + arguments + login + QStringList{"--smtp-port", QString::number(server.port())});
    }
    // Runs a batch inside this process instead of through the command line. It sets up what the
    // restore needs first: the connection, the SMTP port, the message connection and the mailbox
    // lookup. Then it plans and runs the messages with these ids.
    BatchReport runBatch(const QStringList& ids)
    {
        ctx().cnRemoteDB = directory.connect();
        ctx().remoteServerName = QStringLiteral("127.0.0.1");
        ctx().settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), server.port());
        EXPECT_TRUE(InitMessageConnection(ctx()));
        TargetMailbox mailbox;
        GetQuotasForUsersMailbox(ctx(), target.objectId, mailbox.mailDatabase, mailbox.mailboxId);
        BatchRestore batch(ctx(), target, mailbox);
        Quiet quiet;
        return batch.run(batch.plan(MessageStoreReader(ctx().MessageStoreConnectString).messagesWithIds(ids)), false, quiet);
    }
    // Maps each id to "status: detail". The names follow the order of the status values. An id met
    // twice fails the test, which is how a duplicate send would show.
    QHash<QString, QString> results(const BatchReport& report)
    {
        static const char* const names[] = {"sent", "skipped", "failed", "uncertain"};
        QHash<QString, QString> byId;
        for (const BatchMessageResult& r : report.results) {
            EXPECT_FALSE(byId.contains(r.objectId)) << r.objectId.toStdString() << " dealt with twice";
            byId.insert(r.objectId, QLatin1String(names[r.status]) + QStringLiteral(": ") + r.detail);
        }
        return byId;
    }
    // The received message's subject ("Message N") names the message whose audio it must carry.
    void expectOwnAudio()
    {
        // The subject "Message 3" gives section 1, "3", so that mail must carry audio[3]. A
        // subject with no number would read as 0. MAIL FROM must never hold a carriage return.
        for (const ReceivedMail& mail : server.received()) {
            QString subject;
            for (const auto& [name, value] : headerFields(mail.data))
                if (name == QLatin1String("Subject"))
                    subject = value;
            const int index = subject.section(QLatin1Char(' '), 1).toInt();
            SCOPED_TRACE(subject.toStdString());
            EXPECT_TRUE(attachmentOf(mail.data).bytes == audio.value(index));
            EXPECT_FALSE(mail.mailFrom.contains(QLatin1Char('\r')));
        }
    }
    // A journal entry for the target at the test server, stamped with the current time.
    JournalEntry entry(const QString& id) const
    {
        return {id, target.objectId, target.smtpAddress, QStringLiteral("127.0.0.1"), QDateTime::currentDateTimeUtc(), {}};
    }

    QApplication& app = application();
    TestContext tc;
    QString backup;
    QList<QByteArray> audio; // by index in Ids
    SqliteDirectory directory{tc.dir.filePath(QStringLiteral("directory.db"))};
    SmtpTestServer server;
    RestoreTarget target{QStringLiteral("sub-1"), QStringLiteral("jdoe@convox.example"), QStringLiteral("Jane Doe")};
};

// Of the six messages, the four with their own audio go out once each. The one with no audio and
// the one with the control character each fail alone. The journal keeps a latest entry for exactly
// the four that were sent.
TEST_F(RestoreSafety, EachMessageCarriesExactlyItsOwnAudioAndWhatCannotGoOutSafelyFailsAlone)
{
    const QHash<QString, QString> byId = results(runBatch(Ids));
    for (const QString& id : {Plain, Star, Sub, Twice})
        EXPECT_TRUE(byId.value(id).startsWith("sent: ")) << id.toStdString() << ": " << byId.value(id).toStdString();
    EXPECT_EQ(byId.value(Mute), "failed: " + Mute + " has no audio in this backup");
    EXPECT_EQ(byId.value(CrFrom), QStringLiteral("failed: the sender address holds a control character"));
    EXPECT_EQ(server.received().size(), 4);
    expectOwnAudio();
    const QString log = tc.log.captured().join('\n');
    // The log names the text file found beside Plain's audio.
    EXPECT_TRUE(log.contains("restore_" + Plain + ".txt")) << log.toStdString();
    EXPECT_EQ(RestoreJournal(RestoreJournal::pathFor(ctx())).latestOf(Ids).size(), 4);
}

// Star's files must not include the wildcard match 0000000021DDDD_0.wav. Sub's files must not
// include the archive file whose folder carries its id.
TEST_F(RestoreSafety, ExtractShowsEveryFileCarryingTheIdInItsNameAndNothingElse)
{
    const struct {
        QString id;
        QStringList files;
    } cases[] = {
        {Plain, {Plain + "_0.wav", "restore_" + Plain + ".txt"}},
        {Star, {Star + "_0.wav"}},
        {Sub, {Sub + "_0.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const CliRun run = cli({"extract", c.id});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // Each case expects only its own id's files, so every extract empties the folder of the
        // files an earlier case left there.
        QStringList files = QDir(ctx().folders().messageFilesFolder()).entryList(QDir::Files);
        QStringList expected = c.files;
        files.sort();
        expected.sort();
        EXPECT_EQ(files, expected);
    }
}

TEST_F(RestoreSafety, AMessageAnEarlierRunLeftInFlightIsUncertainAndOnlyAgainSendsIt)
{
    // What a run killed after the server took the data and before it noted so leaves behind.
    ASSERT_EQ(RestoreJournal(RestoreJournal::pathFor(ctx())).claim(entry(Plain), false), RestoreJournal::Claim::Claimed);
    const BatchReport report = runBatch({Plain});
    EXPECT_TRUE(report.text(target).contains("\nUncertain: " + Plain + ": an earlier run ended")) << report.text(target).toStdString();
    EXPECT_TRUE(server.received().isEmpty());

    // The command line restore still sends Sub, lists Plain as uncertain without sending it, and
    // exits 1.
    const CliRun run = restoreCli({Plain, Sub, "--to", "jdoe"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.startsWith(Plain + "\tuncertain\t")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(Sub + "\tsent\t"));
    EXPECT_TRUE(run.out.contains(", 1 uncertain (not sent again)."));
    EXPECT_EQ(server.received().size(), 1);

    // A dry run reports the uncertain state and sends nothing.
    const CliRun dry = restoreCli({Plain, "--to", "jdoe", "--dry-run"});
    EXPECT_TRUE(dry.out.startsWith(Plain + "\t")) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains("\tuncertain\n"));

    // --again sends the uncertain message and exits 0. The journal then clears its uncertainty and
    // records it as restored to the target at this server.
    const CliRun again = restoreCli({Plain, "--to", "jdoe", "--again"});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(server.received().size(), 2);
    RestoreJournal journal(RestoreJournal::pathFor(ctx()));
    EXPECT_TRUE(journal.uncertainOfAll().isEmpty());
    EXPECT_EQ(journal.restoredTo(target.objectId, "127.0.0.1", {Plain}), QSet<QString>{Plain});
}

TEST_F(RestoreSafety, AJournalThatCannotBeWrittenStopsTheBatchBeforeAnythingIsSent)
{
    // Another program holds the journal's write lock.
    RestoreJournal(RestoreJournal::pathFor(ctx()));
    // The journal file exists from the line above. An exclusive transaction on it keeps every
    // other writer out.
    SqliteDb holder(RestoreJournal::pathFor(ctx()));
    holder.exec("BEGIN EXCLUSIVE");
    // Both Plain and Sub are held back, and the run exits 1.
    const CliRun locked = restoreCli({Plain, Sub, "--to", "jdoe"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_TRUE(locked.out.contains("cannot be written, so nothing was sent")) << locked.out.toStdString();
    holder.exec("ROLLBACK");

    // A link planted in the journal's place is refused by name, and nothing is written through it.
    const QString journal = RestoreJournal::pathFor(ctx());
    const QString elsewhere = tc.dir.filePath(QStringLiteral("elsewhere.db"));
    // The write-ahead log and shared-memory files are removed with the journal, so only the
    // planted link remains at its path.
    QFile::remove(journal);
    QFile::remove(journal + "-wal");
    QFile::remove(journal + "-shm");
    // elsewhere.db does not exist yet, so if it is still missing afterwards, nothing was written
    // through the link.
    ASSERT_TRUE(QFile::link(elsewhere, journal));
    const CliRun linked = restoreCli({Plain, "--to", "jdoe"});
    EXPECT_EQ(linked.status, 1);
    EXPECT_TRUE(linked.err.contains(journal + "' is a symbolic link")) << linked.err.toStdString();
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(RestoreSafety, TheAliasIsMatchedExactlyAndTheEnvironmentPasswordLeavesTheEnvironment)
{
    // jxsmith would match j_smith if '_' were a single-character wildcard, as in SQL LIKE; exit 4
    // shows it is read literally.
    directory.add({"jxsmith", "Jay Xsmith", "sub-2", "jxsmith@convox.example"});
    const CliRun none = restoreCli({Plain, "--to", "j_smith"});
    EXPECT_EQ(none.status, 4);
    EXPECT_TRUE(none.err.contains("no subscriber has the alias j_smith"));
    // The run that read the password also took it out of the environment.
    EXPECT_FALSE(qEnvironmentVariableIsSet("DREDGEWELL_PASSWORD"));

    directory.add({"J_Smith", "Joe Smith", "sub-3", "j_smith@convox.example"});
    // J_Smith matches j_smith, so letter case does not matter, while the underscore stays literal.
    const CliRun exact = restoreCli({Plain, "--to", "j_smith"});
    EXPECT_EQ(exact.status, 0) << exact.err.toStdString();
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.received()[0].rcptTo, QStringList{"j_smith@convox.example"});
    // Read as a LIKE wildcard, '%' would match every alias; here it matches none.
    EXPECT_EQ(restoreCli({Plain, "--to", "j%"}).status, 4);
}

TEST_F(RestoreSafety, AFailedLoginOfTheCommandLineWritesTheWindowsLogLine)
{
    // Every login attempt throws, as a refused password would, with the driver's code.
    ctx().openDirectoryConnection = [](const QString&) -> std::shared_ptr<DirectoryConnection> {
        throw Failure(-951, QStringLiteral("Incorrect password or user is not known on the database server."));
    };
    // A failed login exits 3. The log line carries the server, the message and the code, but never
    // the password.
    EXPECT_EQ(restoreCli({Plain, "--to", "jdoe"}).status, 3);
    EXPECT_TRUE(tc.log.captured().contains("(error) login to server 127.0.0.1 failed: Incorrect password or user is not "
                                           "known on the database server. (-951)"));
    EXPECT_FALSE(tc.log.captured().join('\n').contains("secret"));
}

TEST_F(RestoreSafety, AnotherProgramWorkingInTheDataFolderKeepsEveryWriterOutButNotTheReaders)
{
    // Another process holds the lock: a descriptor of its own, as a second program has.
    const QString lockFile = ctx().folders().workLockFile();
    // The lock is held through a separate descriptor, as another process would hold it, together
    // with the task it states.
    const int other = holdLockAsAnotherProcess(lockFile, "restoring messages");
    const QString busy = QStringLiteral("Another Dredgewell (process 4242) is restoring messages in %1. Try again when "
                                        "it has finished.")
                             .arg(ctx().folders().writableFolder());
    // The three writing commands and a real restore are each refused with exit 6 and a message
    // naming the task and the folder.
    const struct {
        QStringList arguments;
        bool restore;
    } writers[] = {{{"import", backup}, false}, {{"extract", Plain}, false}, {{"export", Plain, "--to", tc.dir.filePath("x")}, false},
                   {{Plain, "--to", "jdoe"}, true}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.arguments.join(' ').toStdString());
        const CliRun run = w.restore ? restoreCli(w.arguments) : cli(w.arguments);
        EXPECT_EQ(run.status, 6);
        EXPECT_TRUE(run.err.contains(busy)) << run.err.toStdString();
    }
    // Listing owners and a dry run only read, so they still run.
    EXPECT_EQ(cli({"owners"}).status, 0);
    EXPECT_EQ(restoreCli({Plain, "--to", "jdoe", "--dry-run"}).status, 0);
    EXPECT_TRUE(server.received().isEmpty());

    // Gone with the process that held it; within one process, nested work shares it.
    ::close(other);
    QString refusal;
    // This process now holds the lock, and the command line restore below runs inside it and still
    // sends.
    auto outer = WorkLock::take(ctx(), "restoring messages", refusal);
    ASSERT_TRUE(outer) << refusal.toStdString();
    EXPECT_EQ(restoreCli({Plain, "--to", "jdoe"}).status, 0);
    EXPECT_EQ(server.received().size(), 1);
}

// Two dredgewell-cli restores of the same 16 messages at once, each a process of its own on one data
// folder: every message arrives once, with its own audio; a run that finds the other working stops.
TEST_F(RestoreSafety, TwoRunsAtOnceSendEachMessageOnceWithItsOwnAudio)
{
    // The child processes run from a private application folder that holds copies of the files
    // they need.
    const QString app = tc.dir.filePath(QStringLiteral("app"));
    ASSERT_TRUE(QDir().mkpath(app));
    for (const char* file : {"EmptyMessages.mdb", "wavcat", "beep.wav"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(DW_APP_DIR "/") + file, app + "/" + file));
    QList<FixtureMessage> records;
    std::vector<TarMember> members;
    audio.clear();
    for (int i = 0; i < 16; ++i) {
        // As i runs from 0 to 15, the middle number runs from 10 to 25 and always has two digits.
        // Each id therefore has fourteen characters, for example 0000000110HHHH for i = 0.
        const QByteArray id = "00000001" + QByteArray::number(10 + i) + "HHHH";
        records.append({id, "\"Bo Owner\" <bo@corp.example>", "Message " + QByteArray::number(i),
                        "Mon, 12 Jan 2026 10:" + QByteArray::number(10 + i) + ":00 +0000"});
        audio.append(toneBytes(tc.dir.path(), 200 + 20 * i, 300.0 + 40 * i));
        members.push_back({"audio/" + id + "_0.wav", audio.last()});
    }
    // The dump goes first in the tar, ahead of the audio.
    members.insert(members.begin(), TarMember{"db/tbl_BodyPart.data", dumpOf(records)});
    const QString sixteen = tc.dir.filePath(QStringLiteral("sixteen.tar"));
    writeTar(sixteen, members);

    // The children inherit the system environment plus the app folder, the directory file, a
    // private config home and the password.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DW_APP_FOLDER", app);
    env.insert("DW_TEST_DIRECTORY", directory.file);
    env.insert("XDG_CONFIG_HOME", tc.dir.filePath(QStringLiteral("config")));
    env.insert("DREDGEWELL_PASSWORD", "secret");
    const auto start = [&](QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DW_DIRECTORY_RUNNER), QStringList{"cli"} + arguments);
    };
    QProcess import;
    start(import, {"import", sixteen});
    // Both restores need the imported store, so the import must finish first.
    ASSERT_TRUE(import.waitForFinished(60000));
    ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();

    const QStringList restore{"restore", "--owner", "bo@corp.example", "--to", "jdoe", "--server", "127.0.0.1", "--port",
                              "20532", "--login", "admin", "--smtp-port", QString::number(server.port())};
    // Started back to back so their work overlaps. Each exits 0 when it restored, or 6 when it
    // found the other one working.
    QProcess runs[2];
    for (QProcess& run : runs)
        start(run, restore);
    int finished = 0;
    for (QProcess& run : runs) {
        ASSERT_TRUE(run.waitForFinished(120000));
        const int status = run.exitCode();
        EXPECT_TRUE(status == 0 || status == 6) << status << run.readAllStandardError().toStdString();
        finished += status == 0;
    }
    // At least one run completes, and the server holds each of the 16 messages exactly once, each
    // with its own audio.
    EXPECT_GE(finished, 1);
    EXPECT_EQ(server.received().size(), 16);
    expectOwnAudio();
}

} // namespace
} // namespace dw::test
