/*
 * Drives the interactive restore of one selected grid row from start to end. The row's id is
 * checked, and the scripted UI handles the login and the subscriber search. A fake directory
 * answers the mailbox and quota queries. The message's WAV parts are extracted from a tar backup,
 * joined with wavcat when there are several, and sent to a real test SMTP server. The fixture
 * keeps the grid row and the message store row in step, and registers the directory answers only
 * when restore() runs, so each case can change them first.
 */
#include "restore/RestoreWorkflow.h"
#include "restore/SmtpSubmission.h"

#include "FakeDirectoryConnection.h"
#include "ReceivedMessage.h"
#include "ScriptedRestoreUi.h"
#include "SmtpTestServer.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"
#include "WavFiles.h"
#include "shell/SubscriberViews.h"
#include "components/MailSession.h"
#include "store/MessageStore.h"
#include "shell/TableGrid.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>

#include <sndfile.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

const QString ObjectId = QStringLiteral("0a1b2c3d4e"); // exactly 10 characters

// A file that is missing or cannot be read gives an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A message row in the grid, its audio in the backup, a directory that finds the target's mailbox with
// room in it, and a real SMTP server.
class RestoreWorkflow : public ::testing::Test {
public:
    // The grid is designed before any rows are added so that column keys resolve, and the message
    // store is started before addMessageRow writes to it. Each box shown while the scripted UI
    // reports its progress window up adds one to boxesOverProgress.
    void SetUp() override
    {
        designMessageGrid(grid, &table);
        QStringList problems;
        ASSERT_TRUE(StartNewMessageFile(ctx(), QStringLiteral("backup.tar"), problems));
        addMessageRow(ObjectId);
        useServer(SmtpBehaviour());
        ctx().remoteServerName = QStringLiteral("127.0.0.1");
        ctx().mailSession = std::make_shared<MailSession>();
        ctx().mailSession->setTimeouts({1000, 1, 4000});
        ctx().cnRemoteDB = directory;
        ctx().BackupTarPath = tc.dir.filePath(QStringLiteral("backup.tar"));
        QFile::copy(QStringLiteral(DW_APP_DIR "/wavcat"), ctx().folders().wavcatProgram());
        tc.processes.runForReal = true;
        tc.dialogs.onMessage = [this](const ShownMessage&) { boxesOverProgress += ui.progressShowing ? 1 : 0; };
    }
    AppContext& ctx() { return tc.ctx; }

    // Replaces the running server and stores its port in the settings, where the restore reads it.
    void useServer(const SmtpBehaviour& behaviour)
    {
        server = std::make_unique<SmtpTestServer>(behaviour);
        ASSERT_TRUE(server->isRunning());
        ctx().settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), server->port());
    }

    // The row in the grid and in the message store, which is what the restore reads.
    void addMessageRow(const QString& objectId)
    {
        StoredMessage stored;
        stored.ToAddress = QStringLiteral("owner@example.test");
        stored.MessageObjectID = objectId;
        stored.MessageID = QStringLiteral("<stored@id>");
        stored.FromAddress = QStringLiteral("caller@example.test");
        stored.Subject = QStringLiteral("Call back please");
        stored.CallerANI = QStringLiteral("5551234");
        // This is 14:03:27 local time on a summer day. With Europe/Berlin passed to the restore,
        // the Date header reads 12:03:27 UT.
        stored.ArrivalTime = QDateTime(QDate(2009, 7, 5), QTime(14, 3, 27));
        stored.PriorityUrgent = true;
        stored.IsSecure = true;
        MessageStoreWriter(ctx().MessageStoreConnectString).addMessage(stored);

        // The new row is the last one and becomes the current row, which the restore takes as the
        // selection.
        grid.AppendRow(QStringLiteral("xxx"));
        const int row = grid.RowCount() - 1;
        // selector decides whether the value sets the cell's text or its check state.
        const auto set = [&](const char* key, const QVariant& value, int selector = Grid::CellText) {
            grid.setCellProperty(selector, row, grid.ColumnIndexOfKey(QString::fromLatin1(key)), value);
        };
        set("MessageObjectID", objectId);
        set("MessageID", QStringLiteral("<stored@id>"));
        set("FromAddress", QStringLiteral("caller@example.test"));
        set("Subject", QStringLiteral("Call back please"));
        set("CallerANI", QStringLiteral("5551234"));
        set("ArrivalTime", QStringLiteral("2009-07-05T14:03:27.000"));
        set("PriorityUrgent", true, Grid::CellChecked);
        set("SensitivityPrivate", false, Grid::CellChecked);
        set("IsSecure", true, Grid::CellChecked);
        grid.setCurrentRow(row);
    }

    // A WAV part of `frames` mu-law frames; its bytes.
    QByteArray part(int frames, double frequency)
    {
        // Every call uses one scratch path. The file is read back and then removed, so parts exist
        // only as bytes.
        const QString path = tc.dir.filePath(QStringLiteral("tone.wav"));
        writeTone(path, SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, frames, frequency);
        const QByteArray bytes = fileBytes(path);
        QFile::remove(path);
        return bytes;
    }

    void writeBackup(const std::vector<TarMember>& members) { writeTar(ctx().BackupTarPath, members); }
    // The answers are registered here, after any arrange step has changed mailboxRows or
    // quotaRows, so those changes reach the lookups.
    void restore()
    {
        directory->answer(QStringLiteral("vw_MailboxStoreMap"), {"MailboxID", "MailDatabase"}, mailboxRows);
        directory->answer(QStringLiteral("bytesize"), {"bytesize", "receive"}, quotaRows, AdoType::Integer);
        cmdRestoreMessages_Click(ctx(), grid, ui, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    }
    // The restore's outcome lines of the log.
    QStringList outcomeLines() const
    {
        // Keeps the lines that begin with "(error) restore " or "[restore]".
        return tc.log.captured().filter(QRegularExpression(QStringLiteral("^(\\(error\\) restore |\\[restore\\])")));
    }
    QStringList tempFiles() const
    {
        // TEMPMsgs under the test folder is where the backup's parts are extracted to.
        return QDir(tc.dir.filePath(QStringLiteral("TEMPMsgs"))).entryList(QDir::Files);
    }

    QApplication& app = application(); // before the first widget
    TestContext tc;
    QTableView table;
    TableGrid grid{&table};
    ScriptedRestoreUi ui;
    std::shared_ptr<FakeDirectoryConnection> directory = std::make_shared<FakeDirectoryConnection>();
    QList<QVariantList> mailboxRows{{"mbx-1", "mdb_01"}}; // MailboxID, MailDatabase
    // Below the limit, so the default mailbox is not full; OverQuota sets 5000 of 5000, which
    // counts as full.
    QList<QVariantList> quotaRows{{1000, 50000}};          // bytesize, receive
    std::unique_ptr<SmtpTestServer> server;
    // Counts boxes shown while the progress window was up; the tests that check it expect 0.
    int boxesOverProgress = 0;
};

// One way the restore stops, with what it must have shown and done by then.
struct StopCase {
    const char* name;
    std::function<void(RestoreWorkflow&)> arrange;
    QStringList messages; // first lines of the boxes shown
    // logins and searches count the scripted login and subscriber search calls made. extracted
    // says whether parts reached TEMPMsgs.
    int logins = 0;
    int searches = 0;
    bool extracted = false;
    QString outcome = {}; // the restore's outcome line, when it got that far
};

class RestoreStops : public RestoreWorkflow, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RestoreStops, ShowTheirMessageAndSendNothing)
{
    const StopCase& c = GetParam();
    writeBackup({{"messages/" + ObjectId.toUtf8() + "_1.wav", part(800, 440)}});
    c.arrange(*this);

    restore();
    QStringList shown = tc.dialogs.texts();
    // Only the first line of each box is compared; the SMTP failure box, for one, goes on with the
    // session log.
    for (QString& text : shown)
        text = text.section("\r\n", 0, 0);
    EXPECT_EQ(shown, c.messages);
    EXPECT_EQ(ui.logins, c.logins);
    EXPECT_EQ(ui.captions.size(), c.searches);
    // Parts are extracted only in the cases that get as far as sending.
    EXPECT_EQ(!tempFiles().isEmpty(), c.extracted);
    EXPECT_TRUE(server->received().isEmpty());
    EXPECT_EQ(outcomeLines(), c.outcome.isEmpty() ? QStringList() : QStringList{c.outcome});
    EXPECT_EQ(boxesOverProgress, 0); // no box appears while the progress window is up
}

// The counts show how far each case got. The SMTP connection is tried before the subscriber
// search, and the mailbox and quota lookups come after the search. A nine-character id fails the
// id check. The directory stays closed after its one login because nothing reopens it. A 452 reply
// shows the mail store box before the general failure box. Among these cases, only the refused
// sends leave extracted parts behind.
INSTANTIATE_TEST_SUITE_P(
    Steps, RestoreStops,
    ::testing::Values(
        StopCase{"NoMessageRow", [](RestoreWorkflow& t) { t.grid.setCurrentRow(0); },
                 {"You must select a message to restore first"}},
        StopCase{"ObjectIdTooShort", [](RestoreWorkflow& t) { t.addMessageRow("012345678"); },
                 {"Invalid message objectID value found for that message:012345678"}},
        StopCase{"LoginCancelled", [](RestoreWorkflow& t) { t.directory->open = false; }, {}, 1},
        StopCase{"SmtpServerUnreachable",
                 [](RestoreWorkflow& t) { t.ctx().settings()->setValue("ApplicationSettings/SMTPPort", unusedPort()); },
                 {"SMTP connection to server failed.  SMTP Session log:"}},
        StopCase{"SearchCancelled", [](RestoreWorkflow& t) { t.ui.choice.bCancelHit = true; }, {}, 0, 1},
        StopCase{"NoMailbox",
                 [](RestoreWorkflow& t) { t.mailboxRows.clear(); },
                 {"Could not fetch target subscriber's mailbox information.  Make sure the user is fully functional "
                  "on the Convox server and try again or select a different target user."},
                 0, 1},
        StopCase{"OverQuota",
                 [](RestoreWorkflow& t) { t.quotaRows = {{5000, 5000}}; },
                 {"The selected target users mailbox is over quota.  Please adjust the quota for this user, delete "
                  "some messages or select a different target user."},
                 0, 1},
        StopCase{"NoAudioInTheBackup",
                 [](RestoreWorkflow& t) { t.writeBackup({{"messages/otherid0000_1.wav", "RIFF"}}); },
                 {"No WAV files found in the tar file for that message."}, 0, 1, false,
                 "(error) restore failed: message 0a1b2c3d4e to jdoe@convox.example"},
        StopCase{"SendRefused",
                 [](RestoreWorkflow& t) { t.useServer({QStringLiteral("550 5.1.1 No such user"), {}, false}); },
                 {"There was a problem sending the message - check the log file for details"}, 0, 1, true,
                 "(error) restore refused: message 0a1b2c3d4e to jdoe@convox.example (server reply 550)"},
        StopCase{"MailStoreFull",
                 [](RestoreWorkflow& t) { t.useServer({QStringLiteral("452 4.3.1 Insufficient system storage"), {}, false}); },
                 {"ERROR - The remote Convox server reports that the mail store is full.  This can mean the mailstore "
                  "users are being imported on is out of space or that the drop folder has filled because the system "
                  "is too busy to process the messages Wexlor is inserting.  Check the mailstore for space and if "
                  "that's not the problem, let the MTA process the drop folder for a while and then press OK for "
                  "Wexlor to continue inserting messages.",
                  "There was a problem sending the message - check the log file for details"}, 0, 1, true,
                 "(error) restore refused: message 0a1b2c3d4e to jdoe@convox.example (server reply 452)"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The directory starts closed and the scripted login opens it, so exactly one login runs. The
// single part goes out as extracted, with no wavcat run, and the other id's member is left out.
TEST_F(RestoreWorkflow, LogsInWhenNotConnectedAndSendsASinglePartUnchanged)
{
    const QByteArray audio = part(4000, 440);
    writeBackup({{"quorvel/messages/" + ObjectId.toUtf8() + "_part1.wav", audio},
                 {"quorvel/messages/zzzzzzzzzzzz_part1.wav", part(100, 300)}});
    directory->open = false;
    ui.onLogin = [this] { directory->open = true; };

    restore();
    EXPECT_EQ(tc.dialogs.texts(), QStringList{"Message sent"});
    EXPECT_EQ(ui.logins, 1);
    EXPECT_EQ(ui.captions, QStringList{"Select Subscriber as a Recipient"});
    EXPECT_TRUE(tc.processes.runs.isEmpty());
    EXPECT_GE(ui.progressEnds, 1);
    EXPECT_EQ(outcomeLines(), QStringList{"[restore] sent: message 0a1b2c3d4e to jdoe@convox.example"});
    EXPECT_EQ(boxesOverProgress, 0);

    const auto mails = server->received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].mailFrom, "caller@example.test");
    EXPECT_EQ(mails[0].rcptTo, QStringList{"jdoe@convox.example"});
    // The first header fields must come in this order with these values.
    const auto expected = expectedFields({"High", "None", "5551234", "05 Jul 2009 12:03:27.0000 UT",
                                          "Call back please", "Jane Doe <jdoe@convox.example>", "caller@example.test"});
    EXPECT_EQ(headerFields(mails[0].data).mid(0, expected.size()), expected);
    EXPECT_TRUE(attachmentOf(mails[0].data).bytes == audio);
}

TEST_F(RestoreWorkflow, TheDateHeaderIsTheStoredArrivalTimeInUtc)
{
    writeBackup({{"m/" + ObjectId.toUtf8() + "_1.wav", part(400, 440)}});
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    // Berlin is one hour ahead of UT in winter, so 00:30 in January becomes 23:30 the day before.
    // A date alone means midnight, which is 22:00 UT the day before in summer. An unreadable value
    // gives the header of the fallback time the last case builds.
    const struct {
        const char* cell;
        QString date;
    } cases[] = {
        {"2009-07-05 14:03:27", "05 Jul 2009 12:03:27.0000 UT"},
        {"2009-01-05 00:30:00", "04 Jan 2009 23:30:00.0000 UT"},
        {"2009-07-05", "04 Jul 2009 22:00:00.0000 UT"}, // the grid shows midnight as the date alone
        {"2009-07-05T14:03:27.000", "05 Jul 2009 12:03:27.0000 UT"},
        {"not a date", sonaraDateHeader(QDateTime(QDate(1899, 12, 30), QTime(0, 0), berlin))},
    };
    // What the grid shows is not read: the arrival time comes from the stored row.
    grid.setCellProperty(Grid::CellText, grid.CurrentRow(), grid.ColumnIndexOfKey("ArrivalTime"), "1999-01-01 00:00:00");
    for (const auto& c : cases) {
        // With no WHERE clause, this changes the store's one and only row.
        SqliteDb(ctx().MessageStoreConnectString).run("UPDATE Messages SET ArrivalTime = ?", {QString::fromLatin1(c.cell)});
        // Each pass sends one more mail, and the last one received carries this case's Date.
        restore();
        const auto mails = server->received();
        ASSERT_FALSE(mails.isEmpty());
        QString date;
        for (const auto& field : headerFields(mails.last().data))
            if (field.first == "Date")
                date = field.second;
        EXPECT_EQ(date, c.date) << c.cell;
    }
}

TEST_F(RestoreWorkflow, JoinsPartsInSortedOrderWithBeepsBetween)
{
    // Stored out of order and in mixed letter case: the order is by path, without regard to case.
    const QByteArray c = part(1200, 700), a = part(800, 440), b = part(1000, 550);
    writeBackup({{"m/" + ObjectId.toUtf8() + "_c.wav", c},
                 {"m/" + ObjectId.toUtf8() + "_a.wav", a},
                 {"m/" + ObjectId.toUtf8() + "_B.wav", b}});

    // Three parts need two wavcat runs. Each run gets the compound file, the beep and the next
    // part in sorted order, B and then c, plus a scratch output.
    restore();
    EXPECT_EQ(tc.dialogs.texts(), QStringList{"Message sent"});
    ASSERT_EQ(tc.processes.runs.size(), 2);
    const QString temp = tc.dir.filePath(QStringLiteral("TEMPMsgs"));
    const QString compound = ctx().folders().compoundMessage();
    const QString beep = ctx().folders().beepFile();
    for (int i = 0; i < 2; ++i) {
        const auto& run = tc.processes.runs[i];
        EXPECT_EQ(run.program, ctx().folders().wavcatProgram());
        ASSERT_EQ(run.arguments.size(), 4);
        EXPECT_EQ(run.arguments.mid(0, 3),
                  (QStringList{compound, beep, temp + "/" + ObjectId + (i == 0 ? "_B.wav" : "_c.wav")}));
        // The scratch output lives in a private folder, gone after the restore.
        EXPECT_TRUE(run.arguments[3].endsWith("/compound2.wav"));
        EXPECT_FALSE(run.arguments[3].startsWith(tc.dir.path()));
        EXPECT_FALSE(QFile::exists(run.arguments[3]));
        EXPECT_EQ(run.timeoutMs, 5200);
    }
    // Progress names the part being joined against the total.
    EXPECT_TRUE(ui.progressTexts.contains("Joining audio part 3 of 3..."));

    const auto mails = server->received();
    ASSERT_EQ(mails.size(), 1);
    const QString received = tc.dir.filePath(QStringLiteral("received.wav"));
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(attachmentOf(mails[0].data).bytes);
    out.close();
    // The parts stay in TEMPMsgs after the restore, so the expected samples are built from them in
    // the order a, beep, B, beep, c.
    std::vector<short> expected;
    for (const QString& piece : {temp + "/" + ObjectId + "_a.wav", beep, temp + "/" + ObjectId + "_B.wav", beep,
                                 temp + "/" + ObjectId + "_c.wav"}) {
        const auto samples = readSamples(piece);
        ASSERT_FALSE(samples.empty());
        expected.insert(expected.end(), samples.begin(), samples.end());
    }
    // The attachment must decode to exactly this sample sequence, not just one of the same length.
    EXPECT_EQ(readSamples(received), expected);
}

// Without wavcat, the first part goes alone and the message still counts as sent. One run is
// recorded, for the single join attempted.
TEST_F(RestoreWorkflow, WithoutWavcatTheLaterPartsAreLeftOut)
{
    QFile::remove(ctx().folders().wavcatProgram());
    const QByteArray a = part(800, 440);
    writeBackup({{"m/" + ObjectId.toUtf8() + "_1.wav", a}, {"m/" + ObjectId.toUtf8() + "_2.wav", part(900, 500)}});

    restore();
    EXPECT_EQ(tc.dialogs.texts(), QStringList{"Message sent"});
    EXPECT_EQ(tc.processes.runs.size(), 1);
    const auto mails = server->received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(attachmentOf(mails[0].data).bytes == a);
}

} // namespace
} // namespace dw::test

namespace dw::test {
namespace {

TEST_F(RestoreWorkflow, OnlyTheFilesThisExtractionWroteAreTheMessage)
{
    const QByteArray audio = part(4000, 440);
    writeBackup({{"m/" + ObjectId.toUtf8() + "_part1.wav", audio}});
    // A read-only file stays in the work folder when it is emptied; it sorts after the message's part.
    const QString temp = tc.dir.filePath(QStringLiteral("TEMPMsgs"));
    ASSERT_TRUE(QDir().mkpath(temp));
    QFile leftover(temp + "/zz_other_message.wav");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write(part(100, 300));
    leftover.close();
    ASSERT_TRUE(leftover.setPermissions(QFileDevice::ReadOwner));

    restore();
    EXPECT_EQ(tc.dialogs.texts(), QStringList{"Message sent"});
    const auto mails = server->received();
    ASSERT_EQ(mails.size(), 1);
    // Equal bytes show the leftover was neither sent nor joined on.
    EXPECT_TRUE(attachmentOf(mails[0].data).bytes == audio);
}

TEST_F(RestoreWorkflow, ABackupCutShortInsideTheDumpStillSendsAMessageReadWhole)
{
    // The message's audio, then the dump, cut inside the dump: the audio was read whole.
    const QByteArray audio = part(4000, 440);
    // The dump is 20000 bytes long, so a cut 7000 bytes into it lands well inside it.
    const QByteArray dump(20000, 'd');
    writeBackup({{"m/" + ObjectId.toUtf8() + "_part1.wav", audio}, {"db/tbl_BodyPart.data", dump}});
    QFile backup(ctx().BackupTarPath);
    ASSERT_TRUE(backup.open(QIODevice::ReadWrite));
    // The first 512 bytes of the dump mark where its data starts in the tar, and the file is cut
    // 7000 bytes past that point.
    ASSERT_TRUE(backup.resize(backup.readAll().indexOf(dump.left(512)) + 7000));
    backup.close();

    restore();
    // The audio member comes before the cut and is read whole, so the message is sent despite the
    // broken tail.
    EXPECT_EQ(tc.dialogs.texts(), QStringList{"Message sent"});
    const auto mails = server->received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(attachmentOf(mails[0].data).bytes == audio);
}

TEST_F(RestoreWorkflow, APartThatCannotBeExtractedSendsNothing)
{
    writeBackup({{"m/" + ObjectId.toUtf8() + "_part1.wav", part(400, 440)},
                 {"m/" + ObjectId.toUtf8() + "_part2.wav", part(400, 550)}});
    // A read-only file of the second part's name stays in the work folder and keeps that part out.
    const QString temp = tc.dir.filePath(QStringLiteral("TEMPMsgs"));
    ASSERT_TRUE(QDir().mkpath(temp));
    QFile leftover(temp + "/" + ObjectId + "_part2.wav");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("an older restore's part");
    leftover.close();
    ASSERT_TRUE(leftover.setPermissions(QFileDevice::ReadOwner));

    restore();
    // The box names the blocking path and the reason, and the first part is not sent on its own.
    EXPECT_EQ(tc.dialogs.texts(),
              QStringList{"The message's audio could not be taken out of the backup, so nothing was sent: " + temp + "/"
                          + ObjectId + "_part2.wav: a file that cannot be removed (read-only, or not a plain file) is "
                          "in the way, so the member of that name was not extracted"});
    EXPECT_TRUE(server->received().isEmpty());
    // No join is attempted either.
    EXPECT_TRUE(tc.processes.runs.isEmpty());
}

TEST_F(RestoreWorkflow, AnotherProgramWorkingInTheDataFolderStopsItBeforeTheMessageIsTouched)
{
    writeBackup({{"messages/" + ObjectId.toUtf8() + "_1.wav", part(800, 440)}});
    // Another process's lock on the data folder, held through its own descriptor and taken for
    // importing.
    const int other = holdLockAsAnotherProcess(ctx().folders().workLockFile(), "importing a backup");
    // The lock is released only after the restore, so it is held throughout.
    restore();
    ::close(other);
    EXPECT_EQ(tc.dialogs.texts(), QStringList{QStringLiteral("Another Dredgewell (process 4242) is importing a backup in "
                                                             "%1. Try again when it has finished.")
                                                  .arg(ctx().folders().writableFolder())});
    EXPECT_EQ(ui.captions, QStringList{"Select Subscriber as a Recipient"}); // the documented steps before it ran
    // The restore is refused before extraction, so no part reaches TEMPMsgs and nothing is sent.
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(server->received().isEmpty());
}

} // namespace
} // namespace dw::test
