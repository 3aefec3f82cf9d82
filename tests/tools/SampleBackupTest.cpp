/*
 * Runs the make-sample-backup tool and checks its archive. A default run is imported into the
 * message store, and the owners, messages, text fields and audio members are checked. Runs with
 * the same seed must give identical bytes and another seed different ones. Bad arguments must give
 * an exit code, a reason, and no file.
 */
#include "AppTool.h"
#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"
#include "WavFiles.h"
#include "import/BackupLoader.h"
#include "platform/SqliteDb.h"
#include "store/MessageStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

ToolRun makeSampleBackup(const QStringList& arguments)
{
    // Runs the tool as a separate program; exit code, standard output and errors come back in
    // ToolRun.
    return runAppTool(QStringLiteral("make-sample-backup"), arguments);
}

// Reads one named field from each row as text; a set without rows gives an empty list.
QStringList column(RecordSet rs, const char* name)
{
    QStringList values;
    if (rs.moveFirst())
        for (; !rs.eof(); rs.moveNext())
            values.append(rs.value(name).toString());
    return values;
}

TEST(SampleBackup, TheDemoBackupImportsWithEveryShapeItPromises)
{
    TestContext t;
    const QString tar = t.dir.filePath("demo-backup.tar");
    const ToolRun run = makeSampleBackup({tar});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    MainFormState form;
    // The time zone is passed explicitly rather than taken from the machine.
    const int records = importBackup(t.ctx, form, tar, nullptr, QTimeZone("America/New_York")).recordCount;
    EXPECT_EQ(records, 21); // a greeting part without a message, then the messages
    EXPECT_EQ(form.TotalMessages, 20);

    SqliteDb db(t.ctx.MessageStoreConnectString);
    // Owners in insertion order, including an address with an apostrophe.
    EXPECT_EQ(column(db.query("SELECT SMTPAddress FROM Users ORDER BY rowid"), "SMTPAddress"),
              (QStringList{"ann.smith@velvox.example.com", "pat.o'brien@velvox.example.com", "lee.chen@velvox.example.com",
                           "mgarcia@velvox.example.com", "rpatel@velvox.example.com"}));
    // One owner's messages keep the address casing they were sent with.
    EXPECT_EQ(column(db.query("SELECT ToAddress FROM Messages WHERE ToAlias LIKE 'ann%' ORDER BY rowid"), "ToAddress"),
              (QStringList{"ann.smith@velvox.example.com", "Ann.smith@VELVOX.EXAMPLE.COM", "ann.smith@velvox.example.com",
                           "ann.smith@velvox.example.com"}));
    const QStringList subjects = column(db.query("SELECT Subject FROM Messages"), "Subject");
    EXPECT_TRUE(subjects.contains(QString::fromUtf8("Rückruf erbeten - Nachricht von Zoë")));
    EXPECT_TRUE(subjects.contains("Re: invoice 12|B \\ please call back"));
    EXPECT_TRUE(column(db.query("SELECT FromDisplayName FROM Messages"), "FromDisplayName")
                    .contains(QString::fromUtf8("Zoë Müller")));

    // Every message's audio files are in the backup under its object id: 8 kHz mono WAV files.
    const QStringList ids = column(db.query("SELECT MessageObjectID FROM Messages"), "MessageObjectID");
    ASSERT_EQ(ids.size(), 20);
    int parts = 0;
    for (const QString& id : ids) {
        // Counts the archive members for this message id extracted into a fresh folder; each
        // message has one to three audio parts.
        const int n = extractFresh(tar, t.dir.filePath("TEMPMsgs"), "*" + id + "*");
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 3);
        parts += n;
        // Every message has a first part named "<id>_part1.wav".
        const WavInfo info = readWavInfo(t.dir.filePath("TEMPMsgs/" + id + "_part1.wav"));
        EXPECT_EQ(info.rate, 8000);
        EXPECT_EQ(info.channels, 1);
        // Either mu-law or 16-bit PCM is accepted.
        EXPECT_TRUE(info.format == (SF_FORMAT_WAV | SF_FORMAT_ULAW) || info.format == (SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }
    EXPECT_TRUE(run.output.contains("20 messages in 21 records")) << run.output.toStdString();
    // Three folders and the dump besides the audio files.
    EXPECT_TRUE(run.output.contains(QString("%1 members").arg(parts + 4))) << run.output.toStdString();
}

TEST(SampleBackup, TheSameSeedGivesTheSameBytes)
{
    QTemporaryDir tmp;
    // Small counts keep the three runs short.
    const QStringList options{"--messages", "4", "--owners", "2", "--audio-kb", "4", "--padding", "30", "--gzip"};
    ASSERT_EQ(makeSampleBackup(options + QStringList{"--seed", "7", tmp.filePath("a.tar")}).exitCode, 0);
    ASSERT_EQ(makeSampleBackup(options + QStringList{"--seed", "7", tmp.filePath("b.tar")}).exitCode, 0);
    ASSERT_EQ(makeSampleBackup(options + QStringList{"--seed", "8", tmp.filePath("c.tar")}).exitCode, 0);
    const QByteArray a = readFile(tmp.filePath("a.tar"));
    // The gzip magic bytes, from --gzip.
    EXPECT_TRUE(a.startsWith("\x1f\x8b"));
    EXPECT_EQ(a, readFile(tmp.filePath("b.tar")));
    EXPECT_NE(a, readFile(tmp.filePath("c.tar")));
    // With --padding 30 the archive holds 30 members matching the pattern.
    EXPECT_EQ(extractFresh(tmp.filePath("a.tar"), tmp.filePath("out"), "*tbl_config*"), 30);
    // Only the three archives remain, with no hidden temporary files.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.tar", "b.tar", "c.tar"}));
}

TEST(SampleBackup, RefusesBadArgumentsAndSaysWhy)
{
    QTemporaryDir tmp;
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{}, 2, "exactly one output file"},
        {{"--messages", "many", tmp.filePath("x.tar")}, 2, "whole numbers"},
        {{"--owners", "0", tmp.filePath("x.tar")}, 1, "owners"},
        {{tmp.filePath("no-such-folder/x.tar")}, 1, "no-such-folder"},
    };
    // Usage errors exit with 2, and values that parse but cannot be used exit with 1; the error
    // text names the cause.
    for (const auto& c : cases) {
        const ToolRun run = makeSampleBackup(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
    }
    // No case leaves any file behind, hidden ones included.
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace dw::test
