// Batch restore and dredgewell-cli restore: a backup imported, a directory behind the SQLite ODBC
// driver, a real SMTP server, and the restore journal beside the stores.
#include "restore/BatchRestore.h"

#include "CliRun.h"
#include "DumpFixture.h"
#include "ReceivedMessage.h"
#include "SmtpTestServer.h"
#include "SqliteDirectory.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "WavFiles.h"
#include "ScriptedRestoreUi.h"
#include "shell/SubscriberViews.h"
#include "shell/TableGrid.h"
#include "platform/SqliteDb.h"
#include "shell/BatchRestoreWindow.h"
#include "components/MailSession.h"
#include "components/MemberIndex.h"
#include "restore/QuotaChecks.h"
#include "restore/SmtpSubmission.h"
#include "cli/CommandLine.h"
#include "store/MessageStoreReader.h"
#include "store/RestoreJournal.h"
#include "platform/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QSettings>
#include <QTableView>

#include <sndfile.h>

#include <functional>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

// Three messages of one, two and three parts; the dump lists them out of arrival order.
const QString One = QStringLiteral("0000000001AAAA");
const QString Two = QStringLiteral("0000000002BBBB");
const QString Three = QStringLiteral("0000000003CCCC");
const QStringList InArrivalOrder{One, Two, Three};

// Records start order and gives a test a hook at each index; cancel is read back through
// cancelRequested.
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
    // Builds the backup, imports it, registers the target and starts a server; each test gets its
    // own tc directory, store and journal.
    void SetUp() override
    {
        tc.processes.runForReal = true;
        QFile::copy(QStringLiteral(DW_APP_DIR "/wavcat"), ctx().folders().wavcatProgram());
        QDir().mkpath(tc.dir.filePath(QStringLiteral("in")));
        backup = tc.dir.filePath(QStringLiteral("in/week12.tar"));
        std::vector<TarMember> members{
            {"db/tbl_BodyPart.data", dumpOf({{Three.toUtf8(), "\"Ann Owner\" <ann@corp.example>", "Third", "Mon, 12 Jan 2026 12:00:00 +0000"},
                                             {One.toUtf8(), "\"Ann Owner\" <ann@corp.example>", "First", "Mon, 12 Jan 2026 10:00:00 +0000"},
                                             {Two.toUtf8(), "\"Ann Owner\" <ann@corp.example>", "Second", "Mon, 12 Jan 2026 11:00:00 +0000"}})}};
        for (int m = 0; m < 3; ++m)
            for (int p = 0; p <= m; ++p) {
                // Part p of message m is a tone of 700 + 100p frames at 300 + 150p, so Two's parts
                // are 700 frames at 300 and 800 frames at 450.
                parts[m].append(tone(700 + 100 * p, 300.0 + 150 * p));
                members.push_back({"audio/" + InArrivalOrder[m].toUtf8() + "_" + QByteArray::number(p) + ".wav", parts[m][p]});
            }
        writeTar(backup, members);
        // Every later step needs the imported store, so a failed import ends the test here.
        ASSERT_EQ(cli({"import", backup}).status, 0);
        ctx().MessageStoreConnectString = tc.dir.filePath(QStringLiteral("MessageMDBs/week12.tar.MDB"));
        ctx().BackupTarPath = backup;

        directory.add({QStringLiteral("jdoe"), QStringLiteral("Jane Doe"), QStringLiteral("sub-1"),
                       QStringLiteral("jdoe@convox.example")});
        ctx().openDirectoryConnection = [this](const QString&) { return directory.connect(); };
        useServer(SmtpBehaviour());
    }
    AppContext& ctx() { return tc.ctx; }

    void useServer(const SmtpBehaviour& behaviour, const RefusalScope& scope = RefusalScope())
    {
        server = std::make_unique<SmtpTestServer>(behaviour, scope);
        ASSERT_TRUE(server->isRunning());
        // Without the reset, a session opened against the old server could be reused after the
        // swap.
        ctx().mailSession.reset();
    }

    QByteArray tone(int frames, double frequency)
    {
        return toneBytes(tc.dir.path(), frames, frequency);
    }
    // Writes the bytes to one scratch file, overwritten by each call, and reads its samples back
    // so WAV contents can be compared sample by sample.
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
    // Plans the three ids in arrival order and runs them with the shared observer; again is passed
    // through to run unchanged.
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
    static QStringList statuses(const BatchReport& report)
    {
        // The array order has to follow the status values: 0 sent, 1 skipped, 2 failed.
        static const char* const names[] = {"sent", "skipped", "failed"};
        QStringList result;
        for (const BatchMessageResult& r : report.results)
            result.append(r.objectId + QLatin1Char(' ') + QLatin1String(names[r.status]));
        return result;
    }

    CliRun cli(const QStringList& arguments) { return runCli(ctx(), arguments); }
    CliRun restoreCli(const QStringList& arguments)
    {
        qputenv("DREDGEWELL_PASSWORD", "secret");
        return cli(QStringList{"restore"} + arguments +
                   QStringList{"--server", "127.0.0.1", "--port", "20532", "--login", "admin", "--smtp-port",
                               QString::number(server->port())});
    }

    // Being the first member, it is built before tc and, in BatchRestoreInTheWindow, before every
    // widget.
    QApplication& app = application(); // before the first widget
    TestContext tc;
    QString backup;
    QList<QByteArray> parts[3];
    // tc is declared earlier, so its directory exists when this member is built.
    SqliteDirectory directory{tc.dir.filePath(QStringLiteral("directory.db"))};
    std::unique_ptr<SmtpTestServer> server;
    RestoreTarget target{QStringLiteral("sub-1"), QStringLiteral("jdoe@convox.example"), QStringLiteral("Jane Doe")};
    ScriptedObserver observer;
};

// One batch sends all three messages over a single SMTP connection in arrival order, with the
// observer seeing the same order. Each mail's leading header fields carry an arrival hour of 10 +
// m, matching the dump, and the target as recipient. Its attachment's samples must equal the parts
// joined with the beep between them. Every message is journalled and the log names the send of
// Two.
TEST_F(BatchRestoreTest, MessagesOfOneTwoAndThreePartsArriveCompleteInArrivalOrderOverOneSession)
{
    const BatchReport report = runBatch();
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " sent", Three + " sent"}));
    EXPECT_EQ(report.stop, BatchReport::Completed);
    EXPECT_EQ(observer.started, InArrivalOrder);

    const auto mails = server->received();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_EQ(server->connectionCount(), 1);
    const char* subjects[] = {"First", "Second", "Third"};
    const QString beep = ctx().folders().beepFile();
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(subjects[m]);
        EXPECT_EQ(mails[m].rcptTo, QStringList{"jdoe@convox.example"});
        const auto expected = expectedFields({"Normal", "None", "5550100",
                                              QStringLiteral("12 Jan 2026 %1:00:00.0000 UT").arg(10 + m), subjects[m],
                                              "Jane Doe <jdoe@convox.example>", "vm@corp.example"});
        // Only as many leading fields as expected lists are compared, so later fields may vary.
        EXPECT_EQ(headerFields(mails[m].data).mid(0, expected.size()), expected);
        std::vector<short> joined;
        // A beep goes before every part except the first, so Three's audio is part 0, beep, part
        // 1, beep, part 2.
        for (int p = 0; p <= m; ++p) {
            if (p > 0) {
                const auto b = readSamples(beep);
                joined.insert(joined.end(), b.begin(), b.end());
            }
            const auto s = samplesOf(parts[m][p]);
            joined.insert(joined.end(), s.begin(), s.end());
        }
        EXPECT_EQ(samplesOf(attachmentOf(mails[m].data).bytes), joined);
    }
    EXPECT_EQ(journalled(), InArrivalOrder);
    EXPECT_TRUE(tc.log.captured().contains("[restore] sent: message " + Two + " to jdoe@convox.example"));
}

// The server refuses only the mail containing "Subject: Second", with a 550 reply. Two fails with
// that reply as its detail, One and Three are still sent and journalled, the report text lists the
// failure, and no message box appears.
TEST_F(BatchRestoreTest, ARefusedMessageFailsAloneAndTheRestGoOut)
{
    useServer({{}, QStringLiteral("550 5.7.1 Message rejected"), false}, {QStringLiteral("Subject: Second"), 0});
    const BatchReport report = runBatch();
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " failed", Three + " sent"}));
    EXPECT_EQ(report.results[1].detail, QStringLiteral("550 5.7.1 Message rejected"));
    EXPECT_EQ(server->received().size(), 2);
    EXPECT_EQ(journalled(), (QStringList{One, Three}));
    EXPECT_TRUE(report.text(target).contains("Failed: " + Two + ": 550 5.7.1 Message rejected"));
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
}

// Both cases stop after One has been sent. A 452 reply on the second mail stops the batch as
// MailStoreFull with Two failed and one message box about the full mail store. In the quota case
// the mailbox fills as Two starts, so the batch stops as MailboxFull with no result for Two and no
// box. Either summary mentions " full".
TEST_F(BatchRestoreTest, AFullMailStoreOrMailboxStopsTheBatch)
{
    struct Case {
        const char* name;
        SmtpBehaviour server;
        RefusalScope scope;
        bool mailboxFillsUp;
        QStringList statuses;
        BatchReport::Stop stop;
        int boxes;
    } cases[] = {
        {"452", {{}, QStringLiteral("452 4.3.1 Insufficient system storage"), false}, {{}, 1}, false,
         {One + " sent", Two + " failed"}, BatchReport::MailStoreFull, 1},
        {"quota", SmtpBehaviour(), RefusalScope(), true, {One + " sent"}, BatchReport::MailboxFull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no journal, no recorded boxes and a fresh mailbox size, so nothing
        // carries over from the previous case.
        QFile::remove(RestoreJournal::pathFor(ctx()));
        tc.dialogs.shown.clear();
        directory.setMailboxSize(target.objectId, 1000, 50000000);
        useServer(c.server, c.scope);
        // onStart runs as each message begins; in the quota case the size is raised when index 1,
        // Two, starts, and the batch is expected to stop before sending it.
        observer.onStart = [&](int index) {
            if (c.mailboxFillsUp && index == 1)
                directory.setMailboxSize(target.objectId, 50000000, 50000000);
        };
        const BatchReport report = runBatch();
        EXPECT_EQ(statuses(report), c.statuses);
        EXPECT_EQ(report.stop, c.stop);
        EXPECT_EQ(server->received().size(), 1);
        EXPECT_EQ(journalled(), QStringList{One});
        ASSERT_EQ(tc.dialogs.shown.size(), c.boxes);
        if (c.boxes) {
            EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("ERROR - The remote Convox server reports that the mail store is full."));
        }
        EXPECT_TRUE(report.summary(target).contains(" full"));
    }
}

// Cancel is requested as Two starts. Two is still sent and journalled, Three never starts and the
// report stops as Cancelled.
TEST_F(BatchRestoreTest, CancelFinishesTheMessageInFlightAndTheJournalHoldsWhatWasAccepted)
{
    observer.onStart = [this](int index) { observer.cancel = index == 1; };
    const BatchReport report = runBatch();
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " sent"}));
    EXPECT_EQ(report.stop, BatchReport::Cancelled);
    EXPECT_EQ(server->received().size(), 2);
    EXPECT_EQ(journalled(), (QStringList{One, Two}));
}

// After the first run the backup is imported again, giving a new store. The journal kept beside
// the stores still lists all three, so the second run skips them without sending and the count
// stays at 3. With again set, all three go out once more, making 6.
TEST_F(BatchRestoreTest, ASecondRunSkipsWhatWentOutEvenAfterAReimportAndAgainSendsItOnceMore)
{
    runBatch();
    ASSERT_EQ(cli({"import", backup}).status, 0); // a fresh store from the template
    const BatchReport second = runBatch();
    EXPECT_EQ(statuses(second), (QStringList{One + " skipped", Two + " skipped", Three + " skipped"}));
    EXPECT_EQ(server->received().size(), 3);

    const BatchReport again = runBatch(true);
    EXPECT_EQ(statuses(again), (QStringList{One + " sent", Two + " sent", Three + " sent"}));
    EXPECT_EQ(server->received().size(), 6);
}

// Three journal entries, but only Two's matches this target, address and server. One's has another
// target and Three's another server, so alreadyRestored is {Two} alone. The owner address is given
// in different case and still finds all three. Part counts are m + 1, and audioBytes must be the
// total size of all six parts.
TEST_F(BatchRestoreTest, ThePlanCountsPartsBytesAndWhatTheJournalListsForThisTargetAndServer)
{
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({Two, "sub-1", "jdoe@convox.example", "127.0.0.1", QDateTime::currentDateTimeUtc(), "250 OK"});
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({One, "sub-2", "other@convox.example", "127.0.0.1", QDateTime::currentDateTimeUtc(), "250 OK"});
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({Three, "sub-1", "jdoe@convox.example", "other-server", QDateTime::currentDateTimeUtc(), "250 OK"});
    const BatchPlan plan = prepared().plan(MessageStoreReader(ctx().MessageStoreConnectString).storedMessagesOf("ANN@corp.example", MessageOrder::Arrival));
    QStringList ids;
    for (const StoredMessage& m : plan.messages)
        ids.append(m.MessageObjectID);
    EXPECT_EQ(ids, InArrivalOrder);
    EXPECT_EQ(plan.alreadyRestored, QSet<QString>{Two});
    qint64 bytes = 0;
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(plan.audio.value(InArrivalOrder[m]).parts, m + 1);
        for (const QByteArray& part : parts[m])
            bytes += part.size();
    }
    EXPECT_EQ(plan.audioBytes(), bytes);
}

// The index a plan found its messages' files by, asked what it is asked.
class AskedIndex : public MemberIndex {
public:
    explicit AskedIndex(std::shared_ptr<MemberIndex> inner) : m_inner(std::move(inner)) {}
    // Records each part it is asked for before forwarding; replace forwards unchanged, so the
    // wrapped index answers as before.
    std::optional<std::vector<IndexedMember>> membersContaining(const BackupStamp& backup, const QString& part) override
    {
        asked.append(part);
        return m_inner->membersContaining(backup, part);
    }
    void replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members) override
    {
        m_inner->replace(backup, members);
    }
    QStringList asked;

private:
    std::shared_ptr<MemberIndex> m_inner;
};

// Swapping the plan's memberIndex for a recording wrapper shows run looks up each message's files
// through it: one query per message, keyed by id, in arrival order.
TEST_F(BatchRestoreTest, TheRestoreTakesEachMessagesFilesOutThroughThePlansIndex)
{
    BatchRestore batch = prepared();
    BatchPlan plan = batch.plan(MessageStoreReader(ctx().MessageStoreConnectString).messagesWithIds(InArrivalOrder));
    ASSERT_TRUE(plan.memberIndex);
    auto asked = std::make_shared<AskedIndex>(plan.memberIndex);
    plan.memberIndex = asked;
    const BatchReport report = batch.run(plan, false, observer);
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " sent", Three + " sent"}));
    EXPECT_EQ(asked->asked, InArrivalOrder);
}

// Ids given out of order and the alias in capitals still send in arrival order to the target. The
// owner run sends only what the journal lacks, and --again resends One.
TEST_F(BatchRestoreTest, CommandLineRestoresOverOdbcSkipsOnTheSecondRunAndSendsAgainWithAgain)
{
    const CliRun first = restoreCli({Three, One, "--to", "JDOE"});
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, One + "\tsent\t250 Message accepted for delivery\n" + Three +
                             "\tsent\t250 Message accepted for delivery\n"
                             "Restore to Jane Doe <jdoe@convox.example>: 2 sent, 0 skipped (already restored), 0 failed.\n");
    EXPECT_EQ(server->received().size(), 2);

    const CliRun second = restoreCli({"--owner", "ann@corp.example", "--to", "jdoe"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, One + "\tskipped\talready restored\n" + Two + "\tsent\t250 Message accepted for delivery\n" + Three +
                              "\tskipped\talready restored\nRestore to Jane Doe <jdoe@convox.example>: 1 sent, 2 skipped (already "
                              "restored), 0 failed.\n");
    EXPECT_EQ(server->received().size(), 3);

    EXPECT_EQ(restoreCli({One, "--to", "jdoe", "--again"}).status, 0);
    EXPECT_EQ(server->received().size(), 4);
}

TEST_F(BatchRestoreTest, CommandLineDryRunListsAndContactsNoSmtpServer)
{
    // Journals Two for this target and server, so the dry-run listing marks it already restored
    // while the others are not.
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({Two, "sub-1", "jdoe@convox.example", "127.0.0.1", QDateTime::currentDateTimeUtc(), "250 OK"});
    const CliRun run = restoreCli({"--owner", "ann@corp.example", "--to", "jdoe", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], One + "\t1\t" + QString::number(parts[0][0].size()) + "\tnot restored");
    EXPECT_TRUE(lines[1].startsWith(Two + "\t2\t"));
    EXPECT_TRUE(lines[1].endsWith("\talready restored"));
    EXPECT_TRUE(lines[3].endsWith("nothing sent."));
    EXPECT_EQ(server->connectionCount(), 0);
}

// Every problem maps to its own exit status with a telling piece of stderr; no case reaches the
// SMTP server.
TEST_F(BatchRestoreTest, CommandLineStopsWithItsOwnStatusForEachKindOfProblem)
{
    directory.add({"jdoe2", "John Doe", "sub-2", "john@convox.example"});
    // The alias is matched exactly, letter case ignored: two subscribers can still share one.
    directory.add({"JDOE2", "John Doe II", "sub-4", "john2@convox.example"});
    directory.add({"ann", "Ann Full", "sub-3", "ann@convox.example", 60000, 50000});
    const struct {
        const char* name;
        QStringList arguments;
        int status;
        QString err; // a part of what is said on stderr
    } cases[] = {
        {"NoTarget", {One, "--to", "nobody"}, 4, "no subscriber has the alias nobody"},
        {"SeveralTargets", {One, "--to", "jdoe2"}, 4, "jdoe2\tJohn Doe\tjohn@convox.example"},
        {"FullMailbox", {One, "--to", "ann"}, 5, ""},
        {"NoSuchMessage", {"0000000009ZZZZ", "--to", "jdoe"}, 1, ""},
        {"NoWhat", {"--to", "jdoe"}, 2, "give message object ids or --owner"},
        {"NoTo", {One}, 2, "--to ALIAS is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = restoreCli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
    }
    EXPECT_TRUE(server->received().isEmpty());

    // A directory opener that throws simulates a refused login. The command must exit 3, report
    // the login failure against the server and keep the password out of stderr.
    ctx().openDirectoryConnection = [](const QString&) -> std::shared_ptr<DirectoryConnection> {
        throw Failure(-951, QStringLiteral("Incorrect password or user is not known on the database server."));
    };
    const CliRun refused = restoreCli({One, "--to", "jdoe"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_TRUE(refused.err.contains("login to 127.0.0.1 failed: Incorrect password"));
    EXPECT_FALSE(refused.err.contains("secret"));

    const CliRun help = cli({"restore", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("Exit status: 0 all sent or skipped, 1 some failed"));
}

// The window's batch: the main window's grids filled from the imported store, two of three rows
// selected, the dialogs answered from a script.
class BatchRestoreInTheWindow : public BatchRestoreTest {
public:
    // Runs the base SetUp, then shapes the message grid and logs in. It fills both grids from the
    // imported store's Users table and scripts the subscriber search to return the fixture's
    // target.
    void SetUp() override
    {
        BatchRestoreTest::SetUp();
        designMessageGrid(gridMessages, &messageTable);
        ctx().cnRemoteDB = directory.connect();
        ctx().remoteServerName = QStringLiteral("127.0.0.1");
        ctx().settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), server->port());
        // The users record set comes straight from the imported store, so the grids show the
        // backup's owner.
        rsUsers = SqliteDb(ctx().MessageStoreConnectString).query("SELECT Alias, DisplayName, SMTPAddress FROM Users");
        FillSubscriberGrid(ctx(), rsUsers, {gridSubscribers, gridMessages, &owners, &count});
        ui.choice = {false, target.objectId, target.smtpAddress, target.displayName};
        batch.setUi(&ui);
    }
    // Scans data rows from 1, row 0 being the caption row, comparing the MessageObjectID column;
    // gives -1 when no row holds the id.
    int rowOf(const QString& id)
    {
        for (int row = 1; row < gridMessages.RowCount(); ++row)
            if (gridMessages.CellProperty(Grid::CellText, row, gridMessages.ColumnIndexOfKey("MessageObjectID")) == id)
                return row;
        return -1;
    }
    // Grid row r is model row r - 1 in the view; whole rows are selected so the window sees a row
    // selection.
    void select(const QStringList& ids)
    {
        messageTable.clearSelection();
        for (const QString& id : ids)
            messageTable.selectionModel()->select(messageTable.model()->index(rowOf(id) - 1, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QMainWindow window;
    QTableView subscriberTable, messageTable;
    TableGrid gridSubscribers{&subscriberTable}, gridMessages{&messageTable};
    QLabel owners, count;
    RecordSet rsUsers;
    ScriptedRestoreUi ui;
    // Declared last so the window and both grids it is given are built before it.
    BatchRestoreWindow batch{ctx(), &window, gridMessages, gridSubscribers};
};

// Two is made current while Three and One are selected, and it must stay current throughout. The
// first batch shows three boxes in turn: the intent question asked before any login, the
// confirmation and the report. The target comes from the scripted subscriber search, whose caption
// is recorded once.
TEST_F(BatchRestoreInTheWindow, RestoresTheSelectedRowsOnceAndMarksThemWhileTheCurrentRowStays)
{
    ASSERT_EQ(gridMessages.RowCount(), 4);
    gridMessages.setCurrentRow(rowOf(Two));
    select({Three, One});
    EXPECT_EQ(gridMessages.CurrentRow(), rowOf(Two));

    batch.restoreSelectedMessages();
    // First what the batch is about, before any login; then the documented confirmation and report.
    ASSERT_EQ(tc.dialogs.shown.size(), 3);
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 2 selected messages of Ann Owner (ann@corp.example)?"))
        << tc.dialogs.shown[0].text.toStdString();
    tc.dialogs.shown.removeFirst();
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 2 message(s) with "));
    EXPECT_EQ(tc.dialogs.shown[1].text,
              "Restore to Jane Doe <jdoe@convox.example>: 2 sent, 0 skipped (already restored), 0 failed.");
    EXPECT_EQ(ui.captions, QStringList{"Select Subscriber as a Recipient"});
    EXPECT_EQ(server->received().size(), 2);
    EXPECT_EQ(gridMessages.CurrentRow(), rowOf(Two));
    EXPECT_EQ(messageTable.model()->columnCount(), 14);
    for (const QString& id : InArrivalOrder) {
        const QModelIndex cell = messageTable.model()->index(rowOf(id) - 1, 1);
        ASSERT_TRUE(cell.isValid());
        // Restored rows gain a tooltip in column 1 naming the target address and server; Two was
        // not selected, so its tooltip must not start that way.
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().startsWith("Restored to jdoe@convox.example on 127.0.0.1, "), id != Two) << id.toStdString();
    }

    // The same selection again: the confirmation counts them as restored, Yes skips them.
    tc.dialogs.shown.clear();
    // Answers are used in order: Ok to the intent question, then Yes on the Yes/No/Cancel
    // confirmation, which skips the two already restored, so nothing more is sent.
    tc.dialogs.answers = {MsgAnswer::Ok, MsgAnswer::Yes};
    batch.restoreSelectedMessages();
    ASSERT_EQ(tc.dialogs.shown.size(), 3);
    tc.dialogs.shown.removeFirst();
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.contains("2 of them already went to this subscriber"));
    EXPECT_EQ(tc.dialogs.shown[1].text,
              "Restore to Jane Doe <jdoe@convox.example>: 0 sent, 2 skipped (already restored), 0 failed.");
    EXPECT_EQ(server->received().size(), 2);

    // All of the owner's messages, cancelled at the confirmation: nothing goes out.
    tc.dialogs.shown.clear();
    // Ok to the intent question for all three of the owner's messages, then Cancel at the
    // confirmation: two boxes, and the server count stays at 2.
    tc.dialogs.answers = {MsgAnswer::Ok, MsgAnswer::Cancel};
    batch.restoreAllMessagesOfOwner();
    ASSERT_EQ(tc.dialogs.shown.size(), 2);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore all 3 messages of Ann Owner (ann@corp.example)?"))
        << tc.dialogs.shown[0].text.toStdString();
    tc.dialogs.shown.removeFirst();
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 3 message(s) with "));
    EXPECT_EQ(server->received().size(), 2);
}

// With cnRemoteDB reset the window is not logged in. Cancelling the intent question must stop
// before the login and the target search, so only one box is shown and ui.logins stays 0.
// batchIntentText is also called directly: with an empty display name the owner is named by
// address, and 50025 is written through QLocale, so the expected text follows the machine's
// grouping.
TEST_F(BatchRestoreInTheWindow, SaysWhatTheBatchWillDoBeforeAnyLoginAndCancelAsksNothingMore)
{
    // Not logged in yet: cancelling the first question leaves the login and the target search unasked.
    ctx().cnRemoteDB.reset();
    select({One});
    tc.dialogs.answers = {MsgAnswer::Cancel};
    batch.restoreSelectedMessages();
    ASSERT_EQ(tc.dialogs.shown.size(), 1);
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 1 selected message of Ann Owner (ann@corp.example)?"));
    EXPECT_EQ(ui.logins, 0);
    EXPECT_TRUE(ui.captions.isEmpty());
    EXPECT_TRUE(server->received().isEmpty());

    // An owner without a display name is named by the address; large counts are written as numbers are.
    EXPECT_EQ(BatchRestoreWindow::batchIntentText(50025, true, "", "ann@corp.example").section('\n', 0, 0),
              "Restore all " + QLocale().toString(50025) + " messages of ann@corp.example?");
}

} // namespace
} // namespace dw::test
