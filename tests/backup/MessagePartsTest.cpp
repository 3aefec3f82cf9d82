// A message's parts in a backup: which members carry its id, which of them are audio and in what
// order, as Extract, playback, export and restore all take them out.
#include "backup/MessageAudio.h"
#include "backup/MessageExtraction.h"
#include "backup/MessageParts.h"

#include "TarFixture.h"
#include "WavFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dw;
using namespace dw::test;

TEST(MessageParts, AMemberIsTheMessagesWhenItsBareNameHoldsTheIdLiterally)
{
    struct Case {
        const char* member;
        const char* id;
        bool part;
    };
    const Case cases[] = {
        {"audio/2EBF1A86_0.wav", "2EBF1A86", true},
        {"audio/2ebf1a86_0.wav", "2EBF1A86", true},          // letter case ignored
        {"2EBF1A86/other.wav", "2EBF1A86", false},           // the folder does not count
        {"db/tbl_BodyPart.data", "BodyPart", false},         // the dump is never a part
        {"db/TBL_BODYPART.DATA", "tbl_", false},
        {"audio/A*B_0.wav", "A*B", true},                    // "*" is a character like any other
        {"audio/AxB_0.wav", "A*B", false},
        {"audio/A?C.wav", "A?C", true},
        {"audio/ABC.wav", "A?C", false},
        {"audio/[AB]1.wav", "[AB]", true},
        {"audio/A1.wav", "[AB]", false},
        {"audio/anything.wav", "", false},                   // no id picks no file
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMessageMember(c.member, c.id), c.part) << c.member << " / " << c.id;
}

class ExtractedParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QByteArray wav = toneBytes(tmp.path(), 800, 440.0);
        backup = tmp.filePath("backup.tar");
        writeTar(backup, {{"db/tbl_BodyPart.data", "dump naming MSGAAAA0001 and MSGAAAA0002"},
                          {"audio/msgaaaa0001_b.wav", wav},
                          {"audio/MSGAAAA0001_a.wav", wav},
                          {"audio/MSGAAAA0001_note.txt", "not audio"},
                          {"audio/MSGAAAA0002_0.wav", wav}});
        source = {QString(), backup, QString(), nullptr};
    }
    QTemporaryDir tmp;
    QString backup;
    BackupAudioSource source;
};

TEST_F(ExtractedParts, OnlyTheMessagesFilesAreTakenOutAndItsAudioIsJoinedInNameOrder)
{
    const QString folder = tmp.filePath("work");
    QDir().mkpath(folder);
    QFile leftover(folder + "/from an earlier message.wav");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    const ExtractedMessage files = extractMessageFiles(folder, backup, "MSGAAAA0001", nullptr);
    EXPECT_TRUE(files.problem.isEmpty()) << files.problem.toStdString();
    EXPECT_EQ(files.count, 3);
    EXPECT_FALSE(QFileInfo::exists(leftover.fileName())); // the folder holds this message alone

    const MessageParts parts = messageParts(files.files);
    QStringList names;
    for (const QString& part : parts.audio)
        names << QFileInfo(part).fileName();
    EXPECT_EQ(names, QStringList({"MSGAAAA0001_a.wav", "msgaaaa0001_b.wav"})); // letter case ignored in the order
    EXPECT_EQ(parts.skipped, QStringList({"MSGAAAA0001_note.txt"}));

    // Playback and export get the same parts in the same order.
    const QStringList audio = extractMessageParts(source, "MSGAAAA0001", tmp.filePath("play"));
    EXPECT_EQ(audio.size(), 2);
    EXPECT_EQ(QFileInfo(audio.value(0)).fileName(), "MSGAAAA0001_a.wav");
    EXPECT_TRUE(extractMessageParts(source, "NOSUCHID99", tmp.filePath("none")).isEmpty());
}

TEST_F(ExtractedParts, AMessageCutShortByADamagedBackupIsNeverPassedOn)
{
    // The backup ends inside the message's second file.
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    const qsizetype cut = bytes.indexOf("MSGAAAA0001_a.wav");
    ASSERT_GT(cut, 0);
    ASSERT_TRUE(file.resize(cut + 1024));
    file.close();

    const ExtractedMessage files = extractMessageFiles(tmp.filePath("work"), backup, "MSGAAAA0001", nullptr);
    EXPECT_FALSE(files.damage.isEmpty());
    EXPECT_EQ(files.problem, files.damage);
    EXPECT_FALSE(files.files.contains(tmp.filePath("work/MSGAAAA0001_a.wav"))); // half a recording is removed
    EXPECT_THROW(extractMessageParts(source, "MSGAAAA0001", tmp.filePath("play")), std::runtime_error);
}
