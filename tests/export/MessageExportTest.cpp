/*
 * Exercises the export of stored voice messages to WAV files, optional .eml files and a
 * messages.csv list, both through the command line and through exportMessages directly. The Export
 * fixture writes three tones, packs them with a dump into a backup tar, imports it through the CLI
 * and records the resulting store and an out folder. Tests then export by owner or by object id
 * and compare the files, standard output, errors and CSV rows. Other cases damage the backup,
 * cancel partway, feed altered StoredMessage fields, or check exportFileStem naming on its own.
 */
#include "export/MessageExport.h"

#include "store/MessageStoreReader.h"

#include "CliRun.h"
#include "DumpFixture.h"
#include "ReceivedMessage.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"
#include "WavFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTimeZone>

#include <sndfile.h>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// Concatenates the samples of several files in order, giving the expected result of joining the
// parts.
std::vector<short> joined(const QStringList& paths)
{
    std::vector<short> samples;
    for (const QString& path : paths) {
        const std::vector<short> part = readSamples(path);
        samples.insert(samples.end(), part.begin(), part.end());
    }
    return samples;
}

// A backup of three messages: Ann's first in two audio parts, Bob's in one, Ann's second without
// audio; imported by the command line, as a user would.
class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // Both parts of the first message are mu-law and the other message's single part is 16-bit
        // PCM. This lets the tests check that a joined message keeps mu-law and that a single part
        // is copied unchanged.
        const int mulaw = SF_FORMAT_WAV | SF_FORMAT_ULAW;
        writeTone(scratch("a1.wav"), mulaw, 8000, 1, 1600, 400);
        writeTone(scratch("a2.wav"), mulaw, 8000, 1, 900, 700);
        writeTone(scratch("b1.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 500, 300);
        const QString backup = scratch("week10.tar");
        // Audio members are named by object id and part number. The third dump record has no audio
        // member, which the owner export reports.
        writeTar(backup, {{"audio/0000000001AAAA_1.wav", readFile(scratch("a1.wav"))},
                          {"audio/0000000001AAAA_2.wav", readFile(scratch("a2.wav"))},
                          {"audio/0000000002BBBB_1.wav", readFile(scratch("b1.wav"))},
                          {"db/tbl_BodyPart.data",
                           dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First",
                                    "Sat, 07 Mar 2026 09:38:50 +0000"},
                                   {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second",
                                    "Sat, 07 Mar 2026 08:00:00 +0000"},
                                   {"0000000003CCCC", "\"Ann Owner\" <ann@corp.example>", "Third",
                                    "Sun, 08 Mar 2026 10:00:00 +0000"}})}});
        // The CLI import creates its store under the app folder at MessageMDBs/ followed by the
        // tar name and .MDB.
        const CliRun imported = run({"import", backup});
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
        store = t.appFolder() + "/MessageMDBs/week10.tar.MDB";
        out = scratch("out");
        QDir().mkpath(out);
    }

    QString scratch(const QString& name) const { return t.dir.filePath(name); }
    QString stemOf(const char* objectId) const
    {
        // Reads the message back from the store, so expected names use the same arrival time and
        // caller that the export saw.
        return exportFileStem(MessageStoreReader(store).messagesWithIds({objectId}).at(0));
    }
    CliRun run(const QStringList& arguments) { return runCli(t.ctx, arguments); }
    QStringList outFiles() const { return QDir(out).entryList(QDir::Files, QDir::Name); }
    // The rows of messages.csv, after its byte-order mark.
    QStringList csvRows() const
    {
        const QByteArray bytes = readFile(QDir(out).filePath("messages.csv"));
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.left(16).toHex().constData();
        // Splitting on CRLF and dropping empty parts means a trailing line end adds no row.
        return QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    }
    // Points the context at the fixture's store and backup, so tests can export altered
    // StoredMessage values without a CLI run.
    ExportOutcome exportStored(const std::vector<StoredMessage>& messages)
    {
        t.ctx.MessageStoreConnectString = store;
        t.ctx.BackupTarPath = scratch("week10.tar");
        return exportMessages(backupAudioSource(t.ctx), {out}, messages);
    }

    TestContext t;
    QString store;
    QString out;
};

TEST_F(Export, WritesTheJoinedAudioTheRestoresMessageAndTheList)
{
    // The owner is given as ANN, and it still matches the stored lowercase address. --eml adds an
    // .eml beside each WAV.
    const CliRun exported = run({"export", "--owner", "ANN@corp.example", "--to", out, "--eml"});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    // The message without audio is reported on stderr, but the run still succeeds and the message
    // keeps its CSV row.
    EXPECT_TRUE(exported.err.contains("no audio in the backup for message 0000000003CCCC")) << exported.err.toStdString();
    const QString stem = stemOf("0000000001AAAA");
    EXPECT_EQ(outFiles(), (QStringList{stem + ".eml", stem + ".wav", "messages.csv"}));
    // Standard output lists each written path in order: WAV, EML, then the list.
    EXPECT_EQ(exported.out, QDir(out).filePath(stem + ".wav") + "\n" + QDir(out).filePath(stem + ".eml") + "\n" +
                                QDir(out).filePath("messages.csv") + "\n");

    // Part 1, the beep, part 2: the audio a restore sends.
    const QString wav = QDir(out).filePath(stem + ".wav");
    EXPECT_EQ(readWavInfo(wav).format, SF_FORMAT_WAV | SF_FORMAT_ULAW);
    // The joined audio is part 1, the beep from the app folder, then part 2, compared sample for
    // sample.
    EXPECT_EQ(readSamples(wav), joined({scratch("a1.wav"), t.appFolder() + "/beep.wav", scratch("a2.wav")}));

    // The .eml is the message the restore submits, addressed to the owner, for a mail program: the
    // Date in the standard form with its offset, the audio named like the exported WAV.
    const QByteArray eml = readFile(QDir(out).filePath(stem + ".eml"));
    // The expected Date prefix is the arrival instant in local time, because the header carries
    // the local offset. Only the prefix is compared, so the offset itself is left free.
    const QString date = QLocale::c().toString(QDateTime(QDate(2026, 3, 7), QTime(9, 38, 50), QTimeZone::utc()).toLocalTime(),
                                               "ddd, dd MMM yyyy HH:mm:ss ");
    // Headers are compared in order only up to the length of this list, so extra headers after it
    // are allowed.
    const auto expected = expectedFields({"Normal", "None", "5550100", "", "First", "Ann Owner <ann@corp.example>",
                                          "vm@corp.example"});
    const auto fields = headerFields(eml);
    ASSERT_GE(fields.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fields[i].first, expected[i].first);
        if (expected[i].first == "Date")
            EXPECT_TRUE(fields[i].second.startsWith(date)) << fields[i].second.toStdString();
        else
            EXPECT_EQ(fields[i].second, expected[i].second);
    }
    const Attachment attachment = attachmentOf(eml);
    EXPECT_EQ(attachment.contentType, "audio/wav");
    EXPECT_EQ(attachment.fileName, stem + ".wav");
    EXPECT_TRUE(attachment.bytes == readFile(wav));
    // Python's mail parser reads the Date as the arrival time and names the attachment.
    QProcess parser;
    // Runs the system python3 on a script from the source tree. It must read the Date back as the
    // UTC arrival instant and find the attachment by type and name.
    parser.start("/usr/bin/python3", {DW_SOURCE_DIR "/tests/export/read_eml.py", QDir(out).filePath(stem + ".eml")});
    ASSERT_TRUE(parser.waitForFinished(30000));
    EXPECT_EQ(parser.exitCode(), 0) << parser.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(parser.readAllStandardOutput()),
              "2026-03-07T09:38:50+00:00\naudio/wav " + stem + ".wav\n");

    const QStringList csv = csvRows();
    ASSERT_EQ(csv.size(), 3);
    EXPECT_EQ(csv[0], "Owner,Arrival Time,Arrival Time (UTC),Sender Address,Sender Name,Caller ANI,Subject,Read,Urgent,"
                      "Private,Secure,MessageObjectID,WAV File,EML File");
    EXPECT_TRUE(csv[1].startsWith("ann@corp.example,")) << csv[1].toStdString();
    // The row ends with the UTC arrival time, the sender address and name, the caller, the
    // subject, four False flags, the object id and both file names.
    EXPECT_TRUE(csv[1].endsWith(",2026-03-07 09:38:50,vm@corp.example,Voice Mail,5550100,First,False,False,False,False,"
                                "0000000001AAAA," + stem + ".wav," + stem + ".eml"))
        << csv[1].toStdString();
    // The message without audio ends with two empty cells where the WAV and EML names would be.
    EXPECT_TRUE(csv[2].endsWith(",Third,False,False,False,False,0000000003CCCC,,")) << csv[2].toStdString();
}

TEST_F(Export, TakesMessagesByObjectIdInArrivalOrderAndASinglePartUnchanged)
{
    // The ids are given out of order and still come out in arrival order. Because stems start with
    // the arrival time, the file names sort the same way.
    const CliRun exported = run({"export", "0000000001AAAA", "0000000002BBBB", "--to", out});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    const QString bob = stemOf("0000000002BBBB");
    const QString ann = stemOf("0000000001AAAA");
    EXPECT_EQ(outFiles(), (QStringList{bob + ".wav", ann + ".wav", "messages.csv"}));
    EXPECT_TRUE(bob < ann); // Bob's message arrived first, and its name sorts first
    // A single part is copied byte for byte and not re-encoded.
    EXPECT_TRUE(readFile(QDir(out).filePath(bob + ".wav")) == readFile(scratch("b1.wav")));
}

TEST_F(Export, ABackupCutInsideTheDumpAfterAllTheAudioStillGivesItsMessagesAudio)
{
    // Cut inside the third record: the import warns, and the two messages it stored extract and export
    // whole, their audio having been read before the break.
    const QString backup = scratch("week10.tar");
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The cut falls five bytes into the third record's Subject line, so every audio member and the
    // first two records survive.
    ASSERT_TRUE(file.resize(file.readAll().indexOf("Subject: Third") + 5));
    file.close();
    const CliRun imported = run({"import", backup});
    // The import ends with status 3 and the damage message, while still reporting the two records
    // it read.
    EXPECT_EQ(imported.status, 3);
    EXPECT_EQ(imported.out, "2 total messages found in backup, 2 records read from the TAR file.\n");
    EXPECT_TRUE(imported.err.contains("The backup file is damaged (")) << imported.err.toStdString();

    const CliRun extracted = run({"extract", "0000000001AAAA"});
    EXPECT_EQ(extracted.status, 0) << extracted.err.toStdString();
    EXPECT_EQ(extracted.out, t.appFolder() + "/TEMPMsgs\t2\n");
    const CliRun exported = run({"export", "0000000001AAAA", "0000000002BBBB", "--to", out});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_EQ(outFiles(), (QStringList{stemOf("0000000002BBBB") + ".wav", stemOf("0000000001AAAA") + ".wav", "messages.csv"}));
    EXPECT_EQ(readSamples(QDir(out).filePath(stemOf("0000000001AAAA") + ".wav")),
              joined({scratch("a1.wav"), t.appFolder() + "/beep.wav", scratch("a2.wav")}));
}

TEST_F(Export, AMessageWhoseFileTheBackupLostIsRefusedByNameAndTheOthersExport)
{
    // Imported whole, then cut inside Bob's audio: Ann's parts were read whole before the break and
    // export; Bob's message is refused, named with its cut file, and messages.csv says why.
    const QString backup = scratch("week10.tar");
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The offset of the member name is the start of its 512-byte header, so adding 512 reaches the
    // data and the further 100 leave that file cut 100 bytes in.
    ASSERT_TRUE(file.resize(file.readAll().indexOf("audio/0000000002BBBB_1.wav") + 512 + 100));
    file.close();
    const CliRun exported = run({"export", "0000000001AAAA", "0000000002BBBB", "--to", out});
    // Status 1 names the cut file and its message, while the other message is still written and
    // the list records why the cut one was not.
    EXPECT_EQ(exported.status, 1);
    EXPECT_TRUE(exported.err.contains("The file 0000000002BBBB_1.wav of message 0000000002BBBB was cut short"))
        << exported.err.toStdString();
    EXPECT_EQ(outFiles(), (QStringList{stemOf("0000000001AAAA") + ".wav", "messages.csv"}));
    EXPECT_TRUE(csvRows().join('\n').contains("not written: The backup file is damaged (")) << csvRows().join('\n').toStdString();
}

TEST_F(Export, MakesAFolderThatDoesNotExistYetAndSaysWhenItCannot)
{
    // The target has a space in its name and a parent that does not exist, and both levels are
    // created.
    const QString fresh = scratch("new/week 10");
    const CliRun exported = run({"export", "0000000002BBBB", "--to", fresh});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(fresh).filePath(stemOf("0000000002BBBB") + ".wav")));

    // Below a file no folder can be made.
    QFile blocker(scratch("a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a plain file cannot be made into a folder, so the export fails with a message
    // saying so.
    const CliRun refused = run({"export", "0000000002BBBB", "--to", scratch("a-file/sub")});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.err.contains("could not be made")) << refused.err.toStdString();
}

TEST_F(Export, NeverOverwritesAndLeavesTheFolderAsItWas)
{
    ASSERT_EQ(run({"export", "0000000002BBBB", "--to", out}).status, 0);
    const QString wav = QDir(out).filePath(stemOf("0000000002BBBB") + ".wav");
    // Shrinks the exported WAV to 10 bytes, so any overwrite would change its size.
    QFile::resize(wav, 10);
    const QStringList before = outFiles();

    // The id run collides with the WAV itself. The owner run would write other stems, but
    // messages.csv already exists, which is enough for it to refuse too. Either way nothing
    // changes.
    for (const QStringList& arguments : {QStringList{"export", "0000000002BBBB", "--to", out},
                                         QStringList{"export", "--owner", "ann@corp.example", "--to", out}}) {
        const CliRun again = run(arguments);
        EXPECT_EQ(again.status, 1);
        EXPECT_TRUE(again.err.contains("already exists in " + out + "; nothing was exported")) << again.err.toStdString();
        EXPECT_EQ(outFiles(), before);
        EXPECT_EQ(QFileInfo(wav).size(), 10);
    }
}

TEST_F(Export, CommandLineMistakesAreNamed)
{
    const struct {
        QStringList arguments;
        const char* err;
    } cases[] = {
        {{"export", "--owner", "ann@corp.example"}, "export needs --to DIR"},
        {{"export", "--to", "x"}, "either --owner ADDRESS or object ids"},
        {{"export", "--owner", "ann@corp.example", "0000000001AAAA", "--to", "x"}, "either --owner ADDRESS or object ids"},
        {{"export", "0000000001AAAA", "--to", "x", "--wav"}, "unknown option --wav"},
        {{"export", "--owner", "nobody@corp.example", "--to", "x"}, "nobody@corp.example has no messages in the backup"},
        {{"export", "0000000009ZZZZ", "--to", "x"}, "none of these object ids is in the backup"},
    };
    // Each mistake ends with status 1 and a message naming it, and no case writes into out.
    for (const auto& c : cases) {
        const CliRun r = run(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
    EXPECT_TRUE(outFiles().isEmpty());
}

TEST_F(Export, CancelledAfterOneMessageKeepsItAndItsList)
{
    struct CancelAtOnce : ExportProgress {
        // Returning false stops the run after the first message. In arrival order that is
        // 0000000002BBBB, and its list is still written with the header and one row, two CRLFs in
        // all.
        bool exported(int, int) override { return false; }
    } cancel;
    t.ctx.MessageStoreConnectString = store;
    t.ctx.BackupTarPath = scratch("week10.tar");
    const ExportOutcome outcome =
        exportMessages(backupAudioSource(t.ctx), {out}, MessageStoreReader(store).messagesWithIds({"0000000001AAAA", "0000000002BBBB"}), &cancel);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.exported, 1);
    EXPECT_EQ(outFiles(), (QStringList{stemOf("0000000002BBBB") + ".wav", "messages.csv"}));
    EXPECT_EQ(QString::fromUtf8(readFile(QDir(out).filePath("messages.csv"))).count("\r\n"), 2);
}

// A cell that starts with =, +, -, @, tab or CR gets a leading apostrophe, while a formula sign
// later in the text is left alone. CSV quoting still applies after the apostrophe, so cells with
// quotes or a CR are wrapped in quotes and inner quotes doubled.
TEST_F(Export, CsvCellsASpreadsheetWouldTakeForAFormulaStartWithAnApostrophe)
{
    const struct {
        const char* senderName;
        const char* cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x.example\",\"Click\")", "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"Click\"\")\""},
        {"+1 555 0100", "'+1 555 0100"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tTabbed", "'\tTabbed"},
        {"\rReturned", "\"'\rReturned\""},
        {"Zoë = Bob + Ann", "Zoë = Bob + Ann"},
    };
    const StoredMessage bob = MessageStoreReader(store).messagesWithIds({"0000000002BBBB"}).at(0);
    std::vector<StoredMessage> messages;
    // The same message is exported once per case with only the sender name changed, so the rows
    // differ in that cell alone.
    for (const auto& c : cases) {
        messages.push_back(bob);
        messages.back().FromDisplayName = QString::fromUtf8(c.senderName);
    }
    const ExportOutcome outcome = exportStored(messages);
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    const QStringList csv = csvRows();
    // One header row plus one row per case.
    ASSERT_EQ(csv.size(), int(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(csv[int(i) + 1].contains(",vm@corp.example," + QString::fromUtf8(cases[i].cell) + ",5550100,"))
            << csv[int(i) + 1].toStdString();
}

TEST_F(Export, ALongCallerIsCutInTheNameAndWholeInTheList)
{
    StoredMessage bob = MessageStoreReader(store).messagesWithIds({"0000000002BBBB"}).at(0);
    // A 300-character caller is kept whole in its CSV cell, while the file stem keeps only its
    // first 40 characters.
    const QString caller(300, QLatin1Char('7'));
    bob.CallerANI = caller;
    const ExportOutcome outcome = exportStored({bob});
    ASSERT_TRUE(outcome.error.isEmpty() && outcome.failed.empty()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.exported, 1);
    const QString wav = exportFileStem(bob) + ".wav";
    EXPECT_EQ(outFiles(), (QStringList{wav, "messages.csv"}));
    EXPECT_EQ(wav, bob.ArrivalTime.toString("yyyy-MM-dd_HHmmss") + "_" + caller.left(40) + "_0000000002BBBB.wav");
    const QStringList csv = csvRows();
    ASSERT_EQ(csv.size(), 2);
    EXPECT_TRUE(csv[1].contains("," + caller + ",Second,")) << csv[1].toStdString();
    EXPECT_TRUE(csv[1].endsWith(",0000000002BBBB," + wav + ",")) << csv[1].toStdString();
}

// A message whose second audio part cannot be joined (its sample rate is out of the resampler's
// reach) is named, with the reason in its row, and the messages after it are written.
TEST_F(Export, AMessageThatCannotBeWrittenIsNamedAndTheOthersAreWritten)
{
    const QString backup = scratch("week11.tar");
    // Written at a sample rate far from the first part's, so the second part cannot be joined to
    // it.
    writeTone(scratch("far.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3000000, 1, 3000, 400);
    writeTar(backup, {{"audio/0000000004DDDD_1.wav", readFile(scratch("a1.wav"))},
                      {"audio/0000000004DDDD_2.wav", readFile(scratch("far.wav"))},
                      {"audio/0000000005EEEE_1.wav", readFile(scratch("b1.wav"))},
                      {"db/tbl_BodyPart.data",
                       dumpOf({{"0000000004DDDD", "\"Cy Owner\" <cy@corp.example>", "Broken", "Mon, 09 Mar 2026 08:00:00 +0000"},
                               {"0000000005EEEE", "\"Cy Owner\" <cy@corp.example>", "Whole", "Mon, 09 Mar 2026 09:00:00 +0000"}})}});
    ASSERT_EQ(run({"import", backup}).status, 0);
    const CliRun exported = run({"export", "--owner", "cy@corp.example", "--to", out});
    // Status 1 names the unjoinable message with the reason, and the next message is still written
    // and listed after it.
    EXPECT_EQ(exported.status, 1);
    EXPECT_TRUE(exported.err.contains("message 0000000004DDDD was not written: cannot join ")) << exported.err.toStdString();
    const QString whole = exportFileStem(MessageStoreReader(t.appFolder() + "/MessageMDBs/week11.tar.MDB")
                                                .messagesWithIds({"0000000005EEEE"})
                                                .at(0)) + ".wav";
    EXPECT_EQ(outFiles(), (QStringList{whole, "messages.csv"}));
    EXPECT_EQ(exported.out, QDir(out).filePath(whole) + "\n" + QDir(out).filePath("messages.csv") + "\n");
    const QStringList csv = csvRows();
    ASSERT_EQ(csv.size(), 3);
    // The failed message's WAV cell holds the not-written reason in place of a file name.
    EXPECT_TRUE(csv[1].contains(",0000000004DDDD,not written: cannot join ")) << csv[1].toStdString();
    EXPECT_TRUE(csv[2].endsWith(",0000000005EEEE," + whole + ",")) << csv[2].toStdString();
}

// A stem is the arrival time as yyyy-MM-dd_HHmmss, then the caller, then the object id, joined by
// underscores. In the caller, spaces, parentheses and slashes become underscores while + is kept,
// and an empty caller becomes unknown.
TEST(ExportFileStem, SortsByArrivalAndShowsTheCaller)
{
    StoredMessage m;
    m.ArrivalTime = QDateTime(QDate(2026, 3, 7), QTime(9, 38, 50));
    m.MessageObjectID = "2EBF1A86C0DE4A11";
    const struct {
        const char* caller;
        const char* stem;
    } cases[] = {
        {"5551310716", "2026-03-07_093850_5551310716_2EBF1A86C0DE4A11"},
        {"+1 (555) 131/0716", "2026-03-07_093850_+1__555__131_0716_2EBF1A86C0DE4A11"},
        {"", "2026-03-07_093850_unknown_2EBF1A86C0DE4A11"},
    };
    for (const auto& c : cases) {
        m.CallerANI = c.caller;
        EXPECT_EQ(exportFileStem(m), c.stem);
    }
    // A long caller and a long id keep their start.
    m.CallerANI = QString(300, QLatin1Char('5'));
    m.MessageObjectID = QString(20, QLatin1Char('A')) + QString(200, QLatin1Char('B'));
    // The caller is cut to 40 characters and the id to 32, which here is the 20 A's followed by 12
    // B's.
    EXPECT_EQ(exportFileStem(m), "2026-03-07_093850_" + QString(40, QLatin1Char('5')) + "_" +
                                     QString(20, QLatin1Char('A')) + QString(12, QLatin1Char('B')));
}

} // namespace
