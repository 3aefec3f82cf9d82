// The archive component on hostile ground: a disk that fills up, a member larger than the free space,
// a work folder that is a link, planted links among its files, and archives that end in damage.
#include "components/ArchiveExtractor.h"
#include "backup/MessageExtraction.h"
#include "platform/Folders.h"
#include "TarFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dw;
using namespace dw::test;

namespace {

QByteArray fileContent(const QString& path)
{
    QFile f(path);
    // "<missing>" makes a file that cannot be read compare unequal to any expected content, the
    // empty one included.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Truncate lets a shorter, cut archive replace a longer one; a failed ASSERT here returns from
    // this helper only, not from the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QStringList entries(const QString& folder)
{
    // System and Hidden make broken links and dot files show too, and the sort by name makes list
    // comparisons exact.
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder outside the work folders whose files must come through every test unchanged.
struct Canary {
    explicit Canary(const QString& folder) : folder(folder)
    {
        QDir().mkpath(folder);
        writeFile(file(), "canary");
    }
    QString file() const { return folder + "/keep.wav"; }
    bool untouched() const
    {
        // Any added or removed entry, or changed content, makes the canary count as touched.
        return entries(folder) == QStringList{"keep.wav"} && fileContent(file()) == "canary";
    }
    QString folder;
};

// What one extract call reports, copied out so a case can check it after the extractor is gone.
struct Extraction {
    int count = 0;
    QString error;
    QStringList blocked;
    std::optional<ArchiveDamage> damage;
    QStringList files;
};

Extraction extractAll(const QString& folder, const QString& tar, const QString& pattern = "*")
{
    // A fresh extractor for each call, so no report carries over from an earlier extraction.
    ArchiveExtractor x;
    x.setExtractionFolder(folder);
    x.setOption(1);
    x.setPattern(pattern);
    Extraction e;
    e.count = x.extract(tar);
    e.error = x.error();
    e.blocked = x.blocked();
    e.damage = x.damage();
    e.files = x.extractedFiles();
    return e;
}

// Runs the extraction in a child process whose files may not grow beyond limit bytes (as a full disk
// would stop them); the child ignores SIGXFSZ as the program does. Returns the child's error() text.
QString extractUnderFileSizeLimit(const QString& folder, const QString& tar, rlim_t limit, int& count)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "<no pipe>";
    // The file size limit set in the child binds only that process, so the test process can still
    // write freely.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead
        // of killing the child, and the extractor sees that error.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fsize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fsize);
        const Extraction e = extractAll(folder, tar);
        // The report is the count, a newline, then the error: count 0 and error E give "0\nE".
        const QByteArray report = QByteArray::number(e.count) + '\n' + e.error.toUtf8();
        (void)!::write(pipeFds[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent closed its own write end just above, so read meets end of file once the child
    // exits instead of waiting forever.
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    count = report.left(report.indexOf('\n')).toInt();
    return QString::fromUtf8(report.mid(report.indexOf('\n') + 1));
}

class ArchiveExtractorFaults : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString work() const { return tmp.filePath("app/TEMPMsgs"); }
    QString tar() const { return tmp.filePath("backup.tar"); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(work())); }
};

TEST_F(ArchiveExtractorFaults, AWriteThatFailsLeavesNoPartialFileAndSaysWhy)
{
    // Against the default 64 KiB limit, small (10 KiB) fits and big (300 KiB) does not.
    const QByteArray small(10 * 1024, 's');
    const QByteArray big(300 * 1024, 'b');
    const QByteArray large(3 * 1024 * 1024, 'l'); // written in the background
    struct Case {
        const char* name;
        std::vector<TarMember> members;
        rlim_t limit = 64 * 1024;
    } cases[] = {
        {"the only member does not fit", {{"x/tbl_BodyPart.data", big}}},
        {"a later member does not fit: the earlier one goes too",
         {{"m/0000000001AAAA_1.wav", small}, {"m/0000000001AAAA_2.wav", big}}},
        {"a large member does not fit from its start", {{"x/tbl_BodyPart.data", large}}},
        {"a large member does not fit after two of its buffers", {{"x/tbl_BodyPart.data", large}}, 2 * 1024 * 1024 + 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly prepared work folder, so no file from an earlier case is
        // counted.
        PrepareFolder(work(), true);
        writeTar(tar(), c.members);
        int count = -1;
        const QString error = extractUnderFileSizeLimit(work(), tar(), c.limit, count);
        // Count 0 and an empty folder, even in the second case, where the fitting small member was
        // written first and must be removed too.
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(error.contains("File too large")) << error.toStdString();
        EXPECT_TRUE(error.contains(work() + "/")) << error.toStdString();
        EXPECT_EQ(entries(work()), QStringList());
    }
}

TEST_F(ArchiveExtractorFaults, AMemberLargerThanTheFreeSpaceIsRefusedBeforeAByteIsWritten)
{
    struct statvfs fs;
    ASSERT_EQ(::statvfs(QFile::encodeName(work()).constData(), &fs), 0);
    // f_bavail times f_frsize is the space an unprivileged process may use; adding 1 GiB keeps the
    // member too large even if free space shifts during the test.
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    writeSparseTar(tar(), "export/tbl_BodyPart.data", free + (qint64(1) << 30));

    const Extraction e = extractAll(work(), tar());
    EXPECT_EQ(e.count, 0);
    EXPECT_TRUE(e.error.startsWith("not enough free space for tbl_BodyPart.data: it needs ")) << e.error.toStdString();
    EXPECT_TRUE(e.error.contains("the file system of " + work() + " has ")) << e.error.toStdString();
    EXPECT_EQ(entries(work()), QStringList());
}

TEST_F(ArchiveExtractorFaults, AWorkFolderThatIsALinkNeverLeadsOutside)
{
    const Canary canary(tmp.filePath("outside"));
    writeTar(tar(), {{"m/keep.wav", "from the backup"}, {"m/new.wav", "RIFF"}});
    ASSERT_TRUE(QDir(work()).removeRecursively());
    // The work folder becomes a link to the canary's folder, where keep.wav already exists.
    ASSERT_TRUE(QFile::link(canary.folder, work()));

    // The extractor alone refuses to write through the link.
    const Extraction refused = extractAll(work(), tar());
    EXPECT_EQ(refused.count, 0);
    EXPECT_TRUE(refused.error.contains("is a symbolic link")) << refused.error.toStdString();
    EXPECT_TRUE(canary.untouched());

    // Preparing the folder puts a real one in the link's place, and the outside stays as it was.
    PrepareFolder(work(), true);
    EXPECT_TRUE(canary.untouched());
    EXPECT_FALSE(QFileInfo(work()).isSymLink());
    const Extraction e = extractAll(work(), tar());
    EXPECT_EQ(e.count, 2);
    // The real folder now holds the backup's keep.wav, while the canary's own copy still reads
    // "canary".
    EXPECT_EQ(fileContent(work() + "/keep.wav"), "from the backup");
    EXPECT_TRUE(canary.untouched());
}

TEST_F(ArchiveExtractorFaults, PlantedLinksInTheFolderAreNeverWrittenThrough)
{
    const Canary canary(tmp.filePath("outside"));
    // A read-only hard link survives the emptying of the folder, as every read-only file does; a
    // symbolic link and a writable hard link are removed by it.
    ASSERT_EQ(::link(QFile::encodeName(canary.file()).constData(),
                     QFile::encodeName(work() + "/0000000001AAAA_1.wav").constData()), 0);
    ASSERT_TRUE(QFile::link(canary.file(), work() + "/0000000001AAAA_2.wav"));
    // Permissions belong to the file, not the name, so the hard link in the work folder is
    // read-only as well.
    ASSERT_TRUE(QFile::setPermissions(canary.file(), QFileDevice::ReadOwner));
    writeTar(tar(), {{"m/0000000001AAAA_1.wav", "part one"}, {"m/0000000001AAAA_2.wav", "part two"}});

    const ExtractedMessage extracted = extractMessageFiles(work(), tar(), "0000000001AAAA", {});
    EXPECT_EQ(extracted.count, 1);
    // The symbolic link _2 gives way to a plain file holding "part two", while the read-only hard
    // link _1 stays and is named in the problem.
    EXPECT_EQ(extracted.files, QStringList{work() + "/0000000001AAAA_2.wav"});
    EXPECT_EQ(fileContent(work() + "/0000000001AAAA_2.wav"), "part two");
    EXPECT_EQ(extracted.problem, work() + "/0000000001AAAA_1.wav: a file that cannot be removed (read-only, or not a "
                                          "plain file) is in the way, so the member of that name was not extracted");
    ASSERT_TRUE(QFile::setPermissions(canary.file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(canary.untouched());
}

TEST_F(ArchiveExtractorFaults, AnArchiveThatEndsInAnErrorIsReportedAsDamaged)
{
    // In ustar, 20000 bytes of data take 40 blocks of 512, that is 20480 bytes, which places the
    // next header.
    const QByteArray dump(20000, 'd');
    writeTar(tar(), {{"export/tbl_BodyPart.data", dump}, {"m/after.wav", "RIFF after"}}, TarFormat::Ustar);
    const QByteArray whole = fileContent(tar());
    // In ustar: the dump's header at 0, its data from 512, the next header at 512 + 20480.
    QByteArray badHeader = whole;
    badHeader[512 + 20480 + 148] = 'x'; // the checksum no longer matches
    // count is the members extracted; cutMember is the member the damage cut through, empty when a
    // header stopped the scan between members; left is the folder's entries afterward.
    struct Case {
        const char* name;
        QByteArray bytes;
        int count;
        QString cutMember;
        QStringList left;
    } cases[] = {
        {"cut inside the dump", whole.left(512 + 7000), 1, "tbl_BodyPart.data", {"tbl_BodyPart.data"}},
        {"a member whose header stops the scan", badHeader, 1, "", {"tbl_BodyPart.data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareFolder(work(), true);
        writeFile(tar(), c.bytes);
        const Extraction e = extractAll(work(), tar());
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(entries(work()), c.left);
        ASSERT_TRUE(e.damage);
        EXPECT_EQ(e.damage->cutMember, c.cutMember);
        EXPECT_EQ(e.damage->lastMember, "export/tbl_BodyPart.data");
        // archiveSize is the file's full size, and bytesRead never goes past it.
        EXPECT_EQ(e.damage->archiveSize, c.bytes.size());
        EXPECT_LE(e.damage->bytesRead, c.bytes.size());
        EXPECT_FALSE(e.damage->reason.isEmpty());
        EXPECT_TRUE(damagedBackupText(*e.damage).startsWith("The backup file is damaged (" + e.damage->reason + ")"));
    }
    // Whole, the same archive is not damaged.
    PrepareFolder(work(), true);
    writeFile(tar(), whole);
    EXPECT_FALSE(extractAll(work(), tar()).damage);
}

TEST_F(ArchiveExtractorFaults, AMessagesFileCutShortIsNeverTakenForTheMessage)
{
    writeTar(tar(), {{"m/0000000001AAAA_1.wav", QByteArray(3000, 'a')}, {"m/0000000001AAAA_2.wav", QByteArray(9000, 'b')}},
             TarFormat::Ustar);
    // 512 + 3072 + 512 + 4000 keeps _1 whole (3000 bytes padded to 3072), _2's header, and 4000 of
    // its 9000 bytes; the cut _2 must leave no file behind.
    writeFile(tar(), fileContent(tar()).left(512 + 3072 + 512 + 4000));
    const ExtractedMessage extracted = extractMessageFiles(work(), tar(), "0000000001AAAA", {});
    EXPECT_EQ(extracted.files, QStringList{work() + "/0000000001AAAA_1.wav"});
    EXPECT_EQ(entries(work()), QStringList{"0000000001AAAA_1.wav"});
    EXPECT_TRUE(extracted.problem.startsWith("The backup file is damaged (")) << extracted.problem.toStdString();
    EXPECT_TRUE(extracted.problem.endsWith(" The file 0000000001AAAA_2.wav of message 0000000001AAAA was cut short there "
                                           "and is not extracted."))
        << extracted.problem.toStdString();
}

TEST_F(ArchiveExtractorFaults, ADamagedBackupRefusesOnlyTheMessagesItReaches)
{
    // Audio, then the dump, then one more message: cut inside the dump, or stopped by a bad header
    // right after a message's member.
    const QByteArray dump(20000, 'd');
    writeTar(tar(), {{"m/0000000001AAAA_1.wav", QByteArray(3000, 'a')}, {"m/0000000001AAAA_2.wav", QByteArray(1000, 'b')},
                     {"m/0000000002BBBB_1.wav", QByteArray(2000, 'c')}, {"export/tbl_BodyPart.data", dump},
                     {"m/0000000003CCCC_1.wav", QByteArray(500, 'e')}},
             TarFormat::Ustar);
    const QByteArray whole = fileContent(tar());
    // Each member is a 512-byte header plus its data rounded up to 512: 3000 to 3072, 1000 to
    // 1024, 2000 to 2048, so the dump's header sits at 7680.
    const qsizetype dumpHeader = 512 + 3072 + 512 + 1024 + 512 + 2048;
    QByteArray badHeader = whole;
    badHeader[dumpHeader + 148] = 'x'; // the dump's header: the scan stops right after BBBB's file
    const QString past = "Files of message %1 may lie past it and could not be read.";
    // A message is refused only when the break may hide more of its files: CCCC lies past the cut,
    // and BBBB's member is the last one read before the bad header. AAAA and, with the cut inside
    // the dump, BBBB are read whole.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* objectId;
        QStringList files;
        QString refusal; // how the problem ends; empty: no problem
    } cases[] = {
        {"cut in the dump: a message read before", whole.left(dumpHeader + 512 + 7000), "0000000001AAAA",
         {"0000000001AAAA_1.wav", "0000000001AAAA_2.wav"}, ""},
        {"cut in the dump: the message right before it", whole.left(dumpHeader + 512 + 7000), "0000000002BBBB",
         {"0000000002BBBB_1.wav"}, ""},
        {"cut in the dump: a message past the break", whole.left(dumpHeader + 512 + 7000), "0000000003CCCC", {},
         past.arg("0000000003CCCC")},
        {"stopped right after the message's member", badHeader, "0000000002BBBB", {"0000000002BBBB_1.wav"},
         past.arg("0000000002BBBB")},
        {"stopped after another message's member", badHeader, "0000000001AAAA",
         {"0000000001AAAA_1.wav", "0000000001AAAA_2.wav"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(tar(), c.bytes);
        // There is no PrepareFolder between cases; the exact entry lists expect each call to leave
        // only this message's files in the folder.
        const ExtractedMessage extracted = extractMessageFiles(work(), tar(), c.objectId, {});
        EXPECT_EQ(entries(work()), c.files);
        EXPECT_EQ(extracted.count, c.files.size());
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(extracted.problem, "");
        } else {
            EXPECT_TRUE(extracted.problem.startsWith("The backup file is damaged (")) << extracted.problem.toStdString();
            EXPECT_TRUE(extracted.problem.endsWith(c.refusal)) << extracted.problem.toStdString();
        }
    }
}

TEST_F(ArchiveExtractorFaults, AMemberWhoseFileCannotBeCreatedIsSkippedAndNamed)
{
    // A bare name of 300 bytes: more than any common file system takes.
    const QByteArray longName = "0000000001AAAA_" + QByteArray(281, 'n') + ".wav";
    ASSERT_EQ(longName.size(), 300);
    writeTar(tar(), {{"m/0000000001AAAA_1.wav", "RIFF one"}, {"m/" + longName, "RIFF long"},
                     {"m/0000000001AAAA_3.wav", "RIFF three"}});
    ArchiveExtractor x;
    x.setExtractionFolder(work());
    x.setOption(1);
    // The pattern matches all three members; the middle one fails at file creation with
    // ENAMETOOLONG, whose text is "File name too long".
    x.setPattern("*0000000001AAAA*");
    EXPECT_EQ(x.extract(tar()), 2);
    // A member that cannot be created is skipped and named in skipped() and problem(); error()
    // stays empty, and the other two members are still counted.
    EXPECT_EQ(x.error(), "");
    EXPECT_EQ(x.skipped(), QStringList{QString::fromLatin1(longName) + " (File name too long)"});
    EXPECT_EQ(x.problem(), "no file can be made in " + work() + " under the name of " + QString::fromLatin1(longName)
                               + " (File name too long), so that member was not extracted");

    // Message extraction meets the same two files, and its problem carries the long name through.
    const ExtractedMessage extracted = extractMessageFiles(work(), tar(), "0000000001AAAA", {});
    EXPECT_EQ(entries(work()), (QStringList{"0000000001AAAA_1.wav", "0000000001AAAA_3.wav"}));
    EXPECT_EQ(extracted.count, 2);
    EXPECT_EQ(fileContent(work() + "/0000000001AAAA_3.wav"), "RIFF three");
    EXPECT_TRUE(extracted.problem.contains(QString::fromLatin1(longName))) << extracted.problem.toStdString();
}

} // namespace
