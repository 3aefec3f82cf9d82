/*
 * Drives ArchiveExtractor against tar archives written by the writeTar fixture or by the system
 * tar program, then checks what lands in a fresh out folder. Each test writes backup.tar into its
 * own temporary directory and sets up an extractor with a destination folder, option 1 and a glob
 * pattern. It then calls extract and compares the returned count with the folder listing and the
 * file contents. The expectations show that members are written under their bare file name, so
 * directory parts never reach out, and that pattern letters match regardless of case. The cases
 * cover each tar dialect plain and gzipped, pattern syntax, hostile members, duplicate names,
 * damaged input, archives from tar itself, sparse members, and the progress and member-reader
 * callbacks.
 */
#include "components/ArchiveExtractor.h"
#include "TarFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using dw::ArchiveExtractor;
using dw::test::TarFormat;
using dw::test::TarMember;
using dw::test::writeTar;

namespace {

// Each test gets a private temporary directory that holds the archive, any sibling files and the
// out folder. SetUp creates out, so a failed mkdir stops the test before any extraction runs.
class ArchiveExtractorTest : public ::testing::Test {
protected:
    // Removed together with its contents when the fixture is destroyed, which also disposes of
    // every extracted file.
    QTemporaryDir tmp;
    QString out() const { return tmp.filePath("out"); }
    QString tar() const { return tmp.filePath("backup.tar"); }

    void SetUp() override { ASSERT_TRUE(QDir(tmp.path()).mkdir("out")); }

    // Builds a new extractor on every call, so no setting carries over from an earlier extraction
    // in the same test. Option 1 is the value every working extraction here uses; the refusal test
    // shows that option 0 yields a count of 0.
    int extract(const QString& pattern, const QString& tarPath)
    {
        ArchiveExtractor x;
        x.setExtractionFolder(out());
        x.setOption(1);
        x.setPattern(pattern);
        // Returns the number of members written. The tests compare it with the listing, which also
        // catches a member that is written but not counted, or counted but not written.
        return x.extract(tarPath);
    }
    int extract(const QString& pattern) { return extract(pattern, tar()); }

    QStringList written() const
    {
        // Includes hidden and system entries, so a stray symlink, fifo or dot file left by a
        // member would show up in the comparison. The sort by name fixes the order that the
        // expected lists follow.
        return QDir(out()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QByteArray content(const QString& name) const
    {
        QFile f(QDir(out()).filePath(name));
        // A missing file reads as a marker text rather than an empty array, so it cannot pass for
        // a member whose expected content is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// Laid out like a backup: two directory entries, a dump two levels down, two audio files whose ids
// differ only in letter case, and one audio file with an unrelated id.
const std::vector<TarMember> backupMembers = {
    {"quorvel/", {}, TarMember::Dir},
    {"quorvel/export/", {}, TarMember::Dir},
    {"quorvel/export/TBL_BodyPart.Data", "dump bytes\n"},
    {"quorvel/messages/0A1B2C3D4E5F_part1.wav", "RIFF one"},
    {"quorvel/messages/0a1b2c3d4e5f_part2.wav", "RIFF two"},
    {"quorvel/messages/99999999999_part1.wav", "RIFF other"},
};

TEST_F(ArchiveExtractorTest, FindsMembersUnderDirectoriesInEveryDialectPlainAndGzip)
{
    // Three dialects, each tried plain and gzipped, gives six archives, all rewritten into the
    // same backup.tar.
    for (const TarFormat format : {TarFormat::Ustar, TarFormat::Pax, TarFormat::Gnu}) {
        for (const bool gzip : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << " gzip " << gzip);
            writeTar(tar(), backupMembers, format, gzip);
            // Emptying out between rounds keeps each round's listing free of files from the
            // previous dialect.
            QDir(out()).removeRecursively();
            QDir().mkpath(out());

            // The lowercase pattern still matches the mixed-case member, and the leading star
            // covers the directory prefix.
            EXPECT_EQ(extract("*tbl_bodypart.data"), 1);
            EXPECT_EQ(written(), QStringList{"TBL_BodyPart.Data"});
            EXPECT_EQ(content("TBL_BodyPart.Data"), "dump bytes\n");

            // The folder is not cleared before this call, so the listing holds the dump from the
            // first call plus the two case variants of the id, three names in all.
            EXPECT_EQ(extract("*0a1b2c3d4e5f*"), 2);
            EXPECT_EQ(written(), (QStringList{"0A1B2C3D4E5F_part1.wav", "0a1b2c3d4e5f_part2.wav", "TBL_BodyPart.Data"}));
            EXPECT_EQ(content("0a1b2c3d4e5f_part2.wav"), "RIFF two");
        }
    }
}

TEST_F(ArchiveExtractorTest, PatternCases)
{
    // The bracket and question-mark characters in the member names test that those characters are
    // not glob syntax. One member sits three directories deep, to show that a star spans several
    // slashes.
    writeTar(tar(), {{"a/Msg[1].wav", "1"}, {"a/msg1.wav", "2"}, {"a/b/c/deep?.wav", "3"}, {"top.txt", "4"}});
    struct Case {
        const char* pattern;
        QStringList expected;
    } cases[] = {
        {"*", {"Msg[1].wav", "deep?.wav", "msg1.wav", "top.txt"}},
        {"*MSG[1]*", {"Msg[1].wav"}},       // brackets are literal, letters fold
        {"*deep?.wav", {"deep?.wav"}},      // "?" is literal too
        {"a/*.wav", {"Msg[1].wav", "deep?.wav", "msg1.wav"}}, // "*" crosses "/"
        {"top.txt", {"top.txt"}},           // no star: the whole name must match
        {"txt", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
        // No pattern here selects two members with the same bare name, so the returned count must
        // equal the number of names listed.
        EXPECT_EQ(extract(c.pattern), c.expected.size()) << c.pattern;
        EXPECT_EQ(written(), c.expected) << c.pattern;
    }
}

// Surrounds out with a real file and a planted symlink, then feeds members that try traversal,
// absolute paths, links, a fifo, a directory and a name ending in a dot-dot component.
TEST_F(ArchiveExtractorTest, UnsafeMembersNeverLeaveTheFolderNorFollowLinks)
{
    // A victim file beside the folder that traversal or links would reach.
    QFile victim(tmp.filePath("victim.wav"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("untouched");
    victim.close();
    // A symlink already sitting in the folder under a member's name must not be written through.
    ASSERT_TRUE(QFile::link(tmp.filePath("victim.wav"), QDir(out()).filePath("planted.wav")));

    writeTar(tar(), {
        {"../victim.wav", "traversal"},
        {"x/../../victim2.wav", "traversal 2"},
        {"/tmp/absolute.wav", "absolute"},
        {"link.wav", {}, TarMember::Symlink, "../victim.wav"},
        {"hard.wav", {}, TarMember::Hardlink, "../victim.wav"},
        {"fifo.wav", {}, TarMember::Fifo},
        {"dir.wav/", {}, TarMember::Dir},
        {"a/..", "dot-dot"},
        {"planted.wav", "through the link"},
    });
    // Three members count: the two traversal members and the absolute one, each reduced to its
    // last path part inside out. The symlink, the hard link, the fifo, the directory, the dot-dot
    // name and the member whose name collides with the planted link all write nothing.
    EXPECT_EQ(extract("*"), 3);
    EXPECT_EQ(written(), (QStringList{"absolute.wav", "planted.wav", "victim.wav", "victim2.wav"}));
    // The traversal member's bytes are in out's own victim.wav, so its path was cut to the file
    // name and never followed upward.
    EXPECT_EQ(content("victim.wav"), "traversal");
    EXPECT_EQ(content("victim2.wav"), "traversal 2");
    // planted.wav is still the symlink, so the member with that name neither replaced the link nor
    // wrote through it.
    EXPECT_TRUE(QFileInfo(QDir(out()).filePath("planted.wav")).isSymLink());
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "untouched");
    // Nothing new appeared beside out in the temporary directory.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"backup.tar", "out", "victim.wav"}));
}

TEST_F(ArchiveExtractorTest, FirstOfTwoMembersWithTheSameBareNameWins)
{
    // Two members share the bare name part.wav. The first is kept and the second is neither
    // written nor counted. PART.wav differs only in case, so it becomes a separate file and the
    // count is 2.
    writeTar(tar(), {{"a/part.wav", "first"}, {"b/part.wav", "second"}, {"b/PART.wav", "other case"}});
    EXPECT_EQ(extract("*part.wav"), 2);
    EXPECT_EQ(content("part.wav"), "first");
    EXPECT_EQ(content("PART.wav"), "other case");
}

TEST_F(ArchiveExtractorTest, BadArchivesCountAsNothing)
{
    // Each 5000-byte member is padded to 5120 bytes, ten 512-byte blocks. The second header
    // therefore starts at 512 + 5120, and its data starts 512 bytes later, which is where the
    // truncated case cuts 1000 bytes in.
    const QByteArray member(5000, 'x');
    writeTar(tar(), {{"one.wav", member}, {"two.wav", member}});
    QFile whole(tar());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();

    // Writes a sibling file of the archive and returns its path. The QFile closes when the lambda
    // returns, so the bytes are on disk before extract reads them.
    const auto fileWith = [&](const QString& name, const QByteArray& data) {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    struct Case {
        QString path;
        int expected;
        QStringList left;
    } cases[] = {
        {tmp.filePath("missing.tar"), 0, {}},
        {fileWith("empty.tar", {}), 0, {}},
        {fileWith("text.tar", "this is not an archive at all\n"), 0, {}},
        {fileWith("garbage.tar", QByteArray(20000, '\x7f')), 0, {}},
        // Cut in the middle of the second member's data: the first stays, the second keeps what was there.
        {fileWith("truncated.tar", bytes.left(512 + 5120 + 512 + 1000)), 2, {"one.wav", "two.wav"}},
        {tmp.path(), 0, {}}, // a folder, not a file
    };
    for (const Case& c : cases) {
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
        // A missing, empty, non-archive, garbage or directory source returns 0 and writes nothing.
        // The truncated archive still counts both members written before the cut.
        EXPECT_EQ(extract("*", c.path), c.expected) << c.path.toStdString();
        EXPECT_EQ(written(), c.left) << c.path.toStdString();
    }
}

// The same extractor is refused twice, first with a destination that does not exist and then with
// option 0 and a valid folder. Neither call leaves a file in out.
TEST_F(ArchiveExtractorTest, RefusesAMissingFolderAndOtherOptions)
{
    writeTar(tar(), backupMembers);
    ArchiveExtractor x;
    x.setExtractionFolder(tmp.filePath("no-such-folder"));
    x.setOption(1);
    x.setPattern("*");
    EXPECT_EQ(x.extract(tar()), 0);

    x.setExtractionFolder(out());
    x.setOption(0);
    EXPECT_EQ(x.extract(tar()), 0);
    EXPECT_TRUE(written().isEmpty());
}

// Uses archives from the real tar program in GNU format, POSIX format and gzipped GNU format. The
// 120-character directory makes the member path longer than the 100-byte name field of a tar
// header, so the reader has to handle each format's way of storing a long name.
TEST_F(ArchiveExtractorTest, ReadsArchivesWrittenByGnuTar)
{
    const QString src = tmp.filePath("src");
    const QString longDir = "quorvel/" + QString(120, 'd') + "/export";
    ASSERT_TRUE(QDir().mkpath(src + "/" + longDir));
    QFile dump(src + "/" + longDir + "/tbl_BodyPart.DATA");
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write("gnu dump");
    dump.close();

    for (const QStringList& options : {QStringList{"--format=gnu"}, QStringList{"--format=posix"},
                                       QStringList{"--format=gnu", "-z"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        QProcess tarProgram;
        // Runs tar from the PATH with -C, so member names start at quorvel instead of at the
        // absolute source path.
        tarProgram.start("tar", options + QStringList{"-cf", tar(), "-C", src, "quorvel"});
        ASSERT_TRUE(tarProgram.waitForFinished());
        ASSERT_EQ(tarProgram.exitCode(), 0);
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
        // The pattern and the stored name differ in letter case in opposite ways, and the written
        // file keeps the member's own spelling.
        EXPECT_EQ(extract("*TBL_BODYPART.data"), 1);
        EXPECT_EQ(content("tbl_BodyPart.DATA"), "gnu dump");
    }
}

TEST_F(ArchiveExtractorTest, ALargeMemberWithHolesReachesTheFileAndTheReaderWhole)
{
    // 6 MB with data at the start, across a buffer's end and at the end, holes between: written in the
    // background in pieces, while the reader gets every byte, holes as zeros.
    QByteArray dump(6 * 1024 * 1024, '\0');
    // Three runs of 300 KiB letters lie at the start, 100 bytes before the first MiB boundary and
    // at 5 MiB, and every other byte stays zero. The letters are never zero, so each run is real
    // data.
    for (const qint64 at : {qint64(0), qint64(1024 * 1024 - 100), qint64(5 * 1024 * 1024)})
        for (qint64 i = 0; i < 300 * 1024; ++i)
            dump[at + i] = char('a' + (at + i) % 23);
    const QString src = tmp.filePath("src");
    ASSERT_TRUE(QDir().mkpath(src + "/export"));
    QFile file(src + "/export/tbl_BodyPart.data");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes only the 64 KiB chunks that hold some nonzero byte and seeks past the rest, leaving
    // holes. The later resize gives the file its full 6 MiB length, so the trailing hole still
    // counts toward the size.
    for (qint64 at = 0; at < dump.size(); at += 64 * 1024)
        if (dump.mid(at, 64 * 1024).count('\0') < 64 * 1024) { // a hole where all is zero
            file.seek(at);
            file.write(dump.mid(at, 64 * 1024));
        }
    file.resize(dump.size());
    file.close();
    QProcess tarProgram;
    // --sparse asks tar to find the holes and store only the data runs, so the extractor must
    // rebuild the zeros between them.
    tarProgram.start("tar", {"--sparse", "--format=posix", "-cf", tar(), "-C", src, "export"});
    ASSERT_TRUE(tarProgram.waitForFinished());
    ASSERT_EQ(tarProgram.exitCode(), 0);

    QByteArray read;
    bool complete = false;
    ArchiveExtractor x;
    x.setExtractionFolder(out());
    x.setOption(1);
    x.setPattern("*tbl_bodypart.data");
    // The member reader is keyed by the stored file name. Its first callback takes a qint64 and is
    // ignored here, the second receives each run of bytes in order and appends it to read, and the
    // last stores whether the member arrived whole.
    x.setMemberReader({"tbl_BodyPart.data", [](qint64) {}, [&](QByteArrayView bytes) { read.append(bytes); },
                       [&](bool whole) { complete = whole; }});
    EXPECT_EQ(x.extract(tar()), 1);
    EXPECT_TRUE(complete);
    EXPECT_EQ(read.size(), dump.size());
    EXPECT_EQ(content("tbl_BodyPart.data").size(), dump.size());
    // Both the reader's copy and the written file must equal the source byte for byte, so a
    // misplaced hole or a dropped run would fail here even when the sizes agree.
    EXPECT_TRUE(read == dump);
    EXPECT_TRUE(content("tbl_BodyPart.data") == dump);
}

} // namespace

TEST_F(ArchiveExtractorTest, ReportsProgressWhileALargeMemberIsWritten)
{
    // Each byte is i * 7 cut to a char, so the member is a varied pattern rather than one repeated
    // value.
    QByteArray big(3 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    writeTar(tar(), {{"export/tbl_BodyPart.data", big}, {"after.wav", "RIFF"}});
    // Taken after writeTar, so this is the archive's size on disk, which every progress report
    // must give as its total.
    const qint64 size = QFileInfo(tar()).size();

    QList<qint64> seen;
    ArchiveExtractor x;
    x.setExtractionFolder(out());
    x.setOption(1);
    x.setPattern("*");
    x.setProgress([&](qint64 done, qint64 total) {
        EXPECT_EQ(total, size);
        seen.append(done);
    });
    EXPECT_EQ(x.extract(tar()), 2);
    EXPECT_EQ(content("tbl_BodyPart.data"), big);
    // Many reports during the one large member, never going back, never past the file.
    ASSERT_GT(seen.size(), 10);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.last(), size);
    // The last report is at least the large member's size, so reporting went on while or after its
    // data was consumed and did not stop at the headers.
    EXPECT_GE(seen.last(), big.size());
}
