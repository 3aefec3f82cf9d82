/*
 * Checks that extraction from a tar backup gives the same files whether it scans the archive or
 * reads members at offsets recorded in the store's BackupArchive and BackupArchiveMembers tables.
 * Each test writes a tar into a temporary folder and runs one extraction with the store, which
 * records the index. It then compares later indexed extractions with plain scans, damages or
 * rewrites the tar, or drops the tables. The fixture copies an empty store template for each test
 * and reads the recorded archive size and member count straight from it. It reads and restores the
 * tar's modification time to the nanosecond, so a rewrite can keep the size and time the index was
 * recorded with.
 */
#include "TarFixture.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using dw::SqliteDb;
using dw::test::TarFormat;
using dw::test::TarMember;
using dw::test::writeTar;

namespace {

// The id is written in upper case in most member names and in lower case in one, so a pattern
// built from it shows whether matching ignores letter case.
const QByteArray id = "4F00A1B2C3D4E5F6";
const QString sid = QString::fromLatin1(id);

// A backup whose message files sit among many other members, evil ones among them.
std::vector<TarMember> backupMembers(int padding)
{
    std::vector<TarMember> m;
    // Padding members get sizes of 700, 701, 702 … bytes, so the later members sit at offsets that
    // depend on the padding count.
    for (int i = 0; i < padding; ++i)
        m.push_back({"quorvel/data/row" + QByteArray::number(i) + ".dat", QByteArray(700 + i, 'p')});
    m.push_back({"quorvel/export/tbl_BodyPart.data", "the dump"});
    m.push_back({"quorvel/messages/" + id + "_part1.wav", "part one"});
    // A 150-character folder puts this path beyond the 100 bytes of a plain tar header's name
    // field, so the writer needs extended headers for it.
    m.push_back({"quorvel/messages/" + QByteArray(150, 'n') + "/" + id.toLower() + "_part2.wav", "part two, long path"});
    // Its ".." would leave the extraction folder if the path were kept; the expected files show it
    // written under its bare name.
    m.push_back({"quorvel/../" + id + "_escape.wav", "traversal"});
    // The link and fifo members carry the id in their names, so an id pattern selects them, yet no
    // file of theirs shows up in the extraction folder.
    m.push_back({id + "_link.wav", {}, TarMember::Symlink, "/etc/passwd"});
    m.push_back({id + "_hard.wav", {}, TarMember::Hardlink, "quorvel/export/tbl_BodyPart.data"});
    m.push_back({id + "_fifo.wav", {}, TarMember::Fifo});
    // Has the same bare name as the earlier part1 member; the extracted part1 still holds the
    // earlier member's content.
    m.push_back({"other/" + id + "_part1.wav", "same bare name, later"});
    m.push_back({"quorvel/messages/\"quoted\"_x.wav", "quote"});
    // Returns padding + 9 members, for example 59 for a padding of 50.
    return m;
}

class ArchiveMemberIndexTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Paths inside the temporary folder, which is removed with the fixture; the store's name is
    // the tar's name with an .MDB ending.
    QString store = tmp.filePath("backup.tar.MDB");
    QString tar = tmp.filePath("backup.tar");
    QString out = tmp.filePath("out");

    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(DW_APP_DIR "/EmptyMessages.mdb", store));
        // Owner read and write permission lets the extraction record its index in the copy.
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Extracts into a fresh folder; returns the count, and the names and contents written.
    int extract(const QString& pattern, const QString& indexStore, QMap<QString, QByteArray>* files = nullptr)
    {
        // The tests pass an empty indexStore to get a plain scan to compare against.
        const int count = dw::test::extractFresh(tar, out, pattern, indexStore);
        if (files) {
            files->clear();
            // System is included so that fifos and symlinks in the folder would be listed too; an
            // entry that cannot be opened for reading is recorded as "<not a file>".
            for (const QString& name : QDir(out).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                QFile f(QDir(out).filePath(name));
                (*files)[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not a file>");
            }
        }
        return count;
    }

    qlonglong indexedSize()
    {
        SqliteDb db(store);
        dw::RecordSet rs = db.query("SELECT Size FROM BackupArchive");
        // Returns -1 when the table has no row, meaning no index is recorded.
        return rs.moveFirst() ? rs.value(0).toLongLong() : -1;
    }
    qlonglong indexedMembers()
    {
        SqliteDb db(store);
        dw::RecordSet rs = db.query("SELECT COUNT(*) FROM BackupArchiveMembers");
        rs.moveFirst();
        return rs.value(0).toLongLong();
    }
    struct timespec modified()
    {
        struct stat st {};
        ::stat(QFile::encodeName(tar).constData(), &st);
        // st_mtim keeps nanoseconds, so restoring it gives back exactly the time the index was
        // recorded with.
        return st.st_mtim;
    }
    void setModified(struct timespec when)
    {
        // The same value is set as both access and modification time.
        const struct timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tar).constData(), times, 0), 0);
    }
};

TEST_F(ArchiveMemberIndexTest, IndexedExtractionGivesWhatAScanGives)
{
    const std::vector<TarMember> members = backupMembers(50);
    for (const TarFormat format : {TarFormat::Pax, TarFormat::Gnu}) { // long names: extended headers
        SCOPED_TRACE(int(format));
        // Each format rewrites the tar, so the first extraction records the index for that layout.
        writeTar(tar, members, format);
        ASSERT_EQ(extract("*tbl_bodypart.data", store), 1); // the import's extraction records the index
        EXPECT_EQ(indexedSize(), QFileInfo(tar).size());
        // The member count includes the links, the fifo and the traversal member, not only the
        // files an extraction writes.
        EXPECT_EQ(indexedMembers(), qlonglong(members.size()));

        // The patterns cover both letter cases of the id, everything, a quote character, a
        // mixed-case member name, no match and a full member path.
        for (const QString& pattern : QStringList{"*" + sid + "*", "*" + sid.toLower() + "*", "*", "*a*",
                                                  "*\"quoted\"*", "*tbl_BODYPART.data", "*nothing-like-this*",
                                                  "quorvel/messages/" + sid + "_part1.wav"}) {
            SCOPED_TRACE(pattern.toStdString());
            QMap<QString, QByteArray> scanned, indexed;
            const int scanCount = extract(pattern, {}, &scanned);
            // A plain scan gives the reference count and contents for the same pattern.
            EXPECT_EQ(extract(pattern, store, &indexed), scanCount);
            EXPECT_EQ(indexed, scanned);
        }
        QMap<QString, QByteArray> files;
        // The count is 3, the three regular members holding the id; the links, the fifo and the
        // later member sharing part1's bare name add no file.
        EXPECT_EQ(extract("*" + sid + "*", store, &files), 3);
        EXPECT_EQ(files.keys(), (QStringList{id + "_escape.wav", id + "_part1.wav", id.toLower() + "_part2.wav"}));
        EXPECT_EQ(files[id + "_part1.wav"], "part one");
        EXPECT_EQ(files[id.toLower() + "_part2.wav"], "part two, long path");
    }
}

TEST_F(ArchiveMemberIndexTest, IndexIsUsedWhileTheBackupIsUnchanged)
{
    writeTar(tar, backupMembers(20));
    ASSERT_EQ(extract("*tbl_bodypart.data", store), 1);
    // Damage the first member's header, keeping size and time: a scan can no longer get past it,
    // reading by offset still can.
    const struct timespec before = modified();
    {
        QFile f(tar);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(148); // header checksum
        // Overwrites seven bytes of the first header's checksum field; the tar's size stays the
        // same.
        f.write("XXXXXXX");
    }
    // Puts back the time the write changed, so size and time still match the index.
    setModified(before);
    // A scan stops at the damaged first header and extracts nothing.
    EXPECT_EQ(extract("*" + id + "*", {}), 0);
    QMap<QString, QByteArray> files;
    EXPECT_EQ(extract("*" + id + "*", store, &files), 3);
    EXPECT_EQ(files[id.toLower() + "_part2.wav"], "part two, long path");

    // Once the time says the file changed, the index is not trusted: the scan fails as it must.
    setModified({before.tv_sec + 1, before.tv_nsec});
    EXPECT_EQ(extract("*" + id + "*", store), 0);
    EXPECT_EQ(indexedSize(), -1); // and the failed scan left no index behind
}

TEST_F(ArchiveMemberIndexTest, AChangedBackupIsScannedAndReindexed)
{
    writeTar(tar, backupMembers(10));
    ASSERT_EQ(extract("*tbl_bodypart.data", store), 1);
    const struct timespec before = modified();

    // Same size and time, other layout: the index names other members at its offsets.
    std::vector<TarMember> swapped = backupMembers(10);
    // Swapping name and data of the first two padding members, then rotating so the dump member
    // comes first, keeps the same members and total size but moves them to other offsets.
    std::swap(swapped[0].data, swapped[1].data);
    std::swap(swapped[0].name, swapped[1].name);
    std::rotate(swapped.begin(), swapped.begin() + 10, swapped.end());
    writeTar(tar, swapped);
    setModified(before);
    QMap<QString, QByteArray> files;
    // Still the three right files, so the extraction does not take the recorded offsets at their
    // word when the headers there name other members.
    EXPECT_EQ(extract("*" + id + "*", store, &files), 3);
    EXPECT_EQ(files[id + "_part1.wav"], "part one");

    // A grown backup: scanned, and the index now describes it.
    writeTar(tar, backupMembers(30));
    // With 30 padding members, "*row2*" matches row2 and row20 to row29: 11 members.
    EXPECT_EQ(extract("*row2*", store), 11);
    EXPECT_EQ(indexedSize(), QFileInfo(tar).size());
    // 30 padding members plus the 9 others.
    EXPECT_EQ(indexedMembers(), 39);
}

TEST_F(ArchiveMemberIndexTest, CompressedBackupsAreAlwaysScanned)
{
    // The extra argument asks for a compressed tar; the extraction then records no archive row and
    // no members.
    writeTar(tar, backupMembers(10), TarFormat::Pax, true);
    ASSERT_EQ(extract("*tbl_bodypart.data", store), 1);
    EXPECT_EQ(indexedSize(), -1);
    EXPECT_EQ(indexedMembers(), 0);
    QMap<QString, QByteArray> files;
    EXPECT_EQ(extract("*" + id + "*", store, &files), 3);
    EXPECT_EQ(files[id + "_part1.wav"], "part one");
}

TEST_F(ArchiveMemberIndexTest, AStoreWithoutTheIndexTablesStillExtracts)
{
    writeTar(tar, backupMembers(5));
    {
        SqliteDb db(store);
        // Dropping the archive table leaves a store without the index tables the extraction reads
        // and writes.
        db.exec("DROP TABLE BackupArchive");
    }
    EXPECT_EQ(extract("*" + id + "*", store), 3);
    // A store path that does not exist also falls back to a scan.
    EXPECT_EQ(extract("*" + id + "*", tmp.filePath("no-such-store.MDB")), 3);
}

} // namespace
