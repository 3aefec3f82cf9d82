/*
 * Builds the state every batch restore test starts from. SetUp writes a tar backup whose dump
 * lists three messages out of arrival order plus one WAV per part, imports it through the command
 * line, adds the single target subscriber to a SQLite directory and starts an SMTP test server.
 * prepared() repeats the window's steps before a batch: directory connection, server name, SMTP
 * port, message connection and mailbox lookup. runBatch then runs the plan for the three ids
 * through ScriptedObserver, while restoreCli drives the restore command with fixed server and
 * login arguments. journalled and statuses turn the journal and a report into lists the tests
 * compare.
 */
#pragma once
// The batch restore's fixture: a backup of three messages (one, two and three parts) imported, a
// directory behind the SQLite ODBC driver, a real SMTP server, and the restore journal beside the stores.

#include "restore/BatchRestore.h"

#include "CliRun.h"
#include "DumpFixture.h"
#include "SmtpTestServer.h"
#include "SqliteDirectory.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "WavFiles.h"
#include "restore/QuotaChecks.h"
#include "restore/SmtpSubmission.h"
#include "store/MessageStoreReader.h"
#include "store/RestoreJournal.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <functional>

#include <gtest/gtest.h>

namespace dw::test {

// Three messages of one, two and three parts; the dump lists them out of arrival order.
inline const QString One = QStringLiteral("0000000001AAAA");
inline const QString Two = QStringLiteral("0000000002BBBB");
inline const QString Three = QStringLiteral("0000000003CCCC");
inline const QStringList InArrivalOrder{One, Two, Three};

// starting records each message id and hands its index to onStart; cancelRequested reports the
// cancel flag, so a test can set cancel from onStart once a given message begins.
struct ScriptedObserver : BatchObserver {
    void starting(int index, int, const StoredMessage& message) override
    {
        started.append(message.MessageObjectID);
        if (onStart)
            onStart(index);
    }
    bool cancelRequested() override { return cancel; }
    QStringList started;
    std::function<void(int)> onStart;
    bool cancel = false;
};

class BatchRestoreTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Processes run for real, so the wavcat program copied next is what joins the parts.
        tc.processes.runForReal = true;
        QFile::copy(QStringLiteral(DW_APP_DIR "/wavcat"), ctx().folders().wavcatProgram());
        QDir().mkpath(tc.dir.filePath(QStringLiteral("in")));
        backup = tc.dir.filePath(QStringLiteral("in/week12.tar"));
        // The dump lists Three, One, Two, so a result in arrival order cannot simply follow the
        // dump.
        std::vector<TarMember> members{
            {"db/tbl_BodyPart.data", dumpOf({{Three.toUtf8(), "\"Ann Owner\" <ann@corp.example>", "Third", "Mon, 12 Jan 2026 12:00:00 +0000"},
                                             {One.toUtf8(), "\"Ann Owner\" <ann@corp.example>", "First", "Mon, 12 Jan 2026 10:00:00 +0000"},
                                             {Two.toUtf8(), "\"Ann Owner\" <ann@corp.example>", "Second", "Mon, 12 Jan 2026 11:00:00 +0000"}})}};
        // Message m gets m + 1 parts, and part p is a tone of 700 + 100p frames at 300 + 150p;
        // Three's last part is 900 frames at 600. Each part goes into the tar as
        // audio/<id>_<p>.wav.
        for (int m = 0; m < 3; ++m)
            for (int p = 0; p <= m; ++p) {
                parts[m].append(tone(700 + 100 * p, 300.0 + 150 * p));
                members.push_back({"audio/" + InArrivalOrder[m].toUtf8() + "_" + QByteArray::number(p) + ".wav", parts[m][p]});
            }
        writeTar(backup, members);
        // The import must succeed first; the next line points the context at the store it wrote
        // under MessageMDBs.
        ASSERT_EQ(cli({"import", backup}).status, 0);
        ctx().MessageStoreConnectString = tc.dir.filePath(QStringLiteral("MessageMDBs/week12.tar.MDB"));
        ctx().BackupTarPath = backup;

        directory.add({QStringLiteral("jdoe"), QStringLiteral("Jane Doe"), QStringLiteral("sub-1"),
                       QStringLiteral("jdoe@convox.example")});
        ctx().openDirectoryConnection = [this](const QString&) { return directory.connect(); };
        useServer(SmtpBehaviour());
    }
    AppContext& ctx() { return tc.ctx; }

    // Replaces the running server and drops the context's mail session, so no session opened
    // against the old server is reused.
    void useServer(const SmtpBehaviour& behaviour, const RefusalScope& scope = RefusalScope())
    {
        server = std::make_unique<SmtpTestServer>(behaviour, scope);
        ASSERT_TRUE(server->isRunning());
        ctx().mailSession.reset();
    }

    QByteArray tone(int frames, double frequency)
    {
        return toneBytes(tc.dir.path(), frames, frequency);
    }
    std::vector<short> samplesOf(const QByteArray& wav)
    {
        const QString path = tc.dir.filePath(QStringLiteral("samples.wav"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(wav);
        file.close();
        return readSamples(path);
    }

    // What the window does before a batch: login, SMTP test, target, mailbox.
    BatchRestore prepared()
    {
        ctx().cnRemoteDB = directory.connect();
        ctx().remoteServerName = QStringLiteral("127.0.0.1");
        ctx().settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), server->port());
        EXPECT_TRUE(InitMessageConnection(ctx()));
        TargetMailbox mailbox;
        GetQuotasForUsersMailbox(ctx(), target.objectId, mailbox.mailDatabase, mailbox.mailboxId);
        EXPECT_EQ(mailbox.mailboxId, QStringLiteral("mbx-sub-1"));
        return BatchRestore(ctx(), target, mailbox);
    }
    BatchReport runBatch(bool again = false)
    {
        BatchRestore batch = prepared();
        return batch.run(batch.plan(MessageStoreReader(ctx().MessageStoreConnectString).messagesWithIds(InArrivalOrder)), again, observer);
    }
    QStringList journalled()
    {
        QStringList ids = RestoreJournal(RestoreJournal::pathFor(ctx())).latestOf(InArrivalOrder).keys();
        ids.sort();
        return ids;
    }
    // Indexes names by r.status, so status values 0, 1 and 2 read as sent, skipped and failed.
    static QStringList statuses(const BatchReport& report)
    {
        static const char* const names[] = {"sent", "skipped", "failed"};
        QStringList result;
        for (const BatchMessageResult& r : report.results)
            result.append(r.objectId + QLatin1Char(' ') + QLatin1String(names[r.status]));
        return result;
    }

    CliRun cli(const QStringList& arguments) { return runCli(ctx(), arguments); }
    // Sets the password in the environment, then appends the fixed server, port and login and the
    // live SMTP server's port to the caller's arguments.
    CliRun restoreCli(const QStringList& arguments)
    {
        qputenv("DREDGEWELL_PASSWORD", "secret");
        return cli(QStringList{"restore"} + arguments +
                   QStringList{"--server", "127.0.0.1", "--port", "20532", "--login", "admin", "--smtp-port",
                               QString::number(server->port())});
    }

    // Members initialise in declaration order, so being first puts the application ahead of tc,
    // directory and any widgets of a derived fixture.
    QApplication& app = application(); // before the first widget
    TestContext tc;
    QString backup;
    QList<QByteArray> parts[3];
    SqliteDirectory directory{tc.dir.filePath(QStringLiteral("directory.db"))};
    std::unique_ptr<SmtpTestServer> server;
    RestoreTarget target{QStringLiteral("sub-1"), QStringLiteral("jdoe@convox.example"), QStringLiteral("Jane Doe")};
    ScriptedObserver observer;
};

} // namespace dw::test
