/*
 * Checks MessagePartsIndex, which answers member lookups for a batch of message ids from the
 * member index that an extraction records in the store. SetUp writes a tar with padding members,
 * two ids with part files in both letter cases, and members that hold an id twice, inside a folder
 * name or one character short. It then extracts once with the store to record the index. One test
 * compares each lookup with ArchiveMemberIndex reading the store directly; the other compares
 * extractions done with and without the batch as member index.
 */
#include "TarFixture.h"
#include "components/ArchiveExtractor.h"
#include "store/ArchiveMemberIndex.h"
#include "store/MessagePartsIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dw::IndexedMember;
using dw::test::TarMember;

namespace {

// Name, offset and size of each member, to compare two answers.
QStringList described(const std::optional<std::vector<IndexedMember>>& members)
{
    // No index for the stamp prints as one marker line, so a missing answer compares unequal to an
    // empty list.
    if (!members)
        return {"<no index>"};
    QStringList lines;
    for (const IndexedMember& m : *members)
        lines << QStringLiteral("%1 @%2 %3").arg(m.name).arg(m.headerOffset).arg(m.size);
    return lines;
}

class MessagePartsIndexTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString store = tmp.filePath("backup.tar.MDB");
    QString tar = tmp.filePath("backup.tar");

    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(DW_APP_DIR "/EmptyMessages.mdb", store));
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
        std::vector<TarMember> members;
        for (int i = 0; i < 30; ++i)
            members.push_back({"quorvel/data/row" + QByteArray::number(i) + ".dat", "padding"});
        for (const QByteArray& id : {QByteArray("4F00A1B2C3D4E5F6"), QByteArray("77AA00BB11CC22DD")}) {
            members.push_back({"quorvel/messages/" + id + "_part1.wav", "one of " + id});
            members.push_back({"quorvel/messages/" + id.toLower() + "_part2.wav", "two of " + id});
        }
        members.push_back({"quorvel/messages/4F00A1B2C3D4E5F6_x_4F00A1B2C3D4E5F6.wav", "the id twice"});
        members.push_back({"quorvel/4F00A1B2C3D4E5F6/inside.wav", "the id in a folder's name"});
        // One character short of the full id, so lookups of that id must not find it.
        members.push_back({"quorvel/messages/4F00A1B2C3D4E5F_part1.wav", "one character short"});
        dw::test::writeTar(tar, members);
        // The import's extraction records the stored index.
        ASSERT_EQ(dw::test::extractFresh(tar, tmp.filePath("dump"), "*row1.dat", store), 1);
    }
};

TEST_F(MessagePartsIndexTest, FindsWhatTheStoredIndexFinds)
{
    // The stamp identifies the tar the index was recorded from; lookups with another stamp give no
    // index.
    const std::optional<dw::BackupStamp> stamp = dw::stampOf(tar);
    ASSERT_TRUE(stamp);
    dw::ArchiveMemberIndex stored(store);
    // The list holds one id twice, one id in lower case and one id the tar lacks.
    dw::MessagePartsIndex batch(dw::memberIndexOf(store),
                                {"4F00A1B2C3D4E5F6", "77aa00bb11cc22dd", "4F00A1B2C3D4E5F6", "0000000000000000"});
    // The batch's ids in either letter case, an id the backup lacks, ids outside the batch.
    for (const QString part : {"4F00A1B2C3D4E5F6", "4f00a1b2c3d4e5f6", "77AA00BB11CC22DD", "0000000000000000",
                               "4F00A1B2C3D4E5F", "row2", "", "zz"}) {
        SCOPED_TRACE(part.toStdString());
        EXPECT_EQ(described(batch.membersContaining(*stamp, part)), described(stored.membersContaining(*stamp, part)));
    }
    // Two: the part1 and part2 members of that id.
    EXPECT_EQ(batch.membersContaining(*stamp, "77AA00BB11CC22DD")->size(), 2u);
    // Four: both parts, the member naming the id twice (counted once) and the member inside the
    // folder named by it.
    EXPECT_EQ(batch.membersContaining(*stamp, "4F00A1B2C3D4E5F6")->size(), 4u);

    // Another backup: the index does not describe it.
    dw::BackupStamp other = *stamp;
    // 512 bytes more than was recorded, so the stamp no longer matches and the answer is an empty
    // optional.
    other.size += 512;
    EXPECT_FALSE(batch.membersContaining(other, "4F00A1B2C3D4E5F6"));
}

TEST_F(MessagePartsIndexTest, ExtractionThroughItGivesTheScannedFiles)
{
    auto batch = std::make_shared<dw::MessagePartsIndex>(dw::memberIndexOf(store),
                                                         QStringList{"4F00A1B2C3D4E5F6", "77AA00BB11CC22DD"});
    for (const QString id : {"4F00A1B2C3D4E5F6", "77AA00BB11CC22DD"}) {
        SCOPED_TRACE(id.toStdString());
        // Index 0 holds a plain scan's files and index 1 those extracted through the batch, keyed
        // by file name.
        QMap<QString, QByteArray> files[2];
        for (int indexed = 0; indexed < 2; ++indexed) {
            const QString folder = tmp.filePath(QStringLiteral("out%1").arg(indexed));
            // Each run starts from an empty folder, so files from an earlier run are not counted.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            dw::ArchiveExtractor archive;
            archive.setExtractionFolder(folder);
            archive.setOption(1);
            archive.setPattern("*" + id + "*");
            if (indexed)
                archive.setMemberIndex(batch);
            archive.extract(tar);
            for (const QString& file : archive.extractedFiles()) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                files[indexed][QFileInfo(file).fileName()] = f.readAll();
            }
        }
        // Guards against both runs extracting nothing and still comparing equal.
        EXPECT_FALSE(files[0].isEmpty());
        EXPECT_EQ(files[1], files[0]);
    }
}

} // namespace
