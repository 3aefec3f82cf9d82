/*
 * Tests cmdExtractWAVFile_Click and extractMessage, which take every member of ctx.BackupTarPath
 * whose bare name holds the object id in the grid's current row and write them flat into TEMPMsgs
 * in the app folder. Each extraction that passes the id checks first empties that folder, so only
 * the chosen message's files remain; the click handler then opens the folder through the process
 * stub or shows a dialog, both recorded by TestContext. Cases cover no selection, short ids,
 * nothing found, an unreadable tar, members whose paths or types would reach outside the folder,
 * links planted in the folder, and a tar replaced under the same name, whose stored member index
 * must then be rebuilt.
 */
#include "backup/MessageExtraction.h"
#include "browse/LocalExtraction.h"

#include "shell/TableGrid.h"
#include "platform/SqliteDb.h"

#include "TarFixture.h"
#include "TestContext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace dw;
using dw::test::TarMember;
using dw::test::TestContext;

namespace {

// Dialog texts are compared character for character, so these must match the handler's strings
// exactly.
const QString NoSelection = QStringLiteral("You must selecte a message to extract");
// The handler appends the rejected id directly after this text.
const QString InvalidId = QStringLiteral("Invalid message objectID value found for that message:");
const QString NothingFound = QStringLiteral("No messages found in the tar file for that message.");

class ExtractionFixture {
public:
    // Column 1 is keyed MessageObjectID, where the handler reads the id. The tar holds two parts
    // of one message that differ in letter case of name and extension, one part of another
    // message, a directory and a dump.
    ExtractionFixture()
    {
        grid.setColumnCount(2);
        grid.setColumnKey(1, "MessageObjectID");
        t.ctx.BackupTarPath = t.appFolder() + "/backup.tar";
        test::writeTar(t.ctx.BackupTarPath,
                       {{"var/backup/", {}, TarMember::Dir},
                        {"var/backup/msgs/AAAAAAAAAA01_part1.wav", "a1"},
                        {"var/backup/msgs/aaaaaaaaaa01_part2.WAV", "a2"},
                        {"var/backup/msgs/BBBBBBBBBB01_part1.wav", "b1"},
                        {"var/backup/tbl_BodyPart.data", "dump"}});
    }

    // Row 0 is the header, so the first message selected sits in row 1; each call adds a row and
    // makes it current.
    void selectMessage(const QString& objectId)
    {
        grid.AppendRow("xxx");
        grid.setCellProperty(Grid::CellText, grid.RowCount() - 1, 1, objectId);
        grid.setCurrentRow(grid.RowCount() - 1);
    }
    // System entries are listed too, so a fifo or other special file left in the folder would show
    // up; sorted by name for stable comparisons.
    QStringList workFiles() const
    {
        return QDir(t.appFolder() + "/TEMPMsgs").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                                            QDir::Name);
    }
    QString workFolder() const { return t.appFolder() + "/TEMPMsgs"; }

    // Declared before the widgets so the QApplication exists when they are constructed.
    QApplication& app = test::application();
    TestContext t;
    QTableView table;
    TableGrid grid{&table};
};

} // namespace

TEST(LocalExtraction, ExtractsEveryFileOfTheMessageAndShowsTheFolder)
{
    ExtractionFixture f;
    // The folder does not exist yet; the extraction creates it.
    ASSERT_FALSE(QDir(f.workFolder()).exists());
    f.selectMessage("AAAAAAAAAA01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    // Both parts match despite the lower-case id and ".WAV", and each keeps its stored name.
    EXPECT_EQ(f.workFiles(), (QStringList{"AAAAAAAAAA01_part1.wav", "aaaaaaaaaa01_part2.WAV"}));
    EXPECT_TRUE(f.t.dialogs.shown.isEmpty());
    // Showing the folder is recorded once, as a local-file URL of the work folder.
    ASSERT_EQ(f.t.processes.opened.size(), 1);
    EXPECT_EQ(f.t.processes.opened[0].toLocalFile(), f.workFolder());

    // The next message's extraction leaves only its own files.
    f.selectMessage("BBBBBBBBBB01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    EXPECT_EQ(f.workFiles(), QStringList{"BBBBBBBBBB01_part1.wav"});
    EXPECT_EQ(f.t.processes.opened.size(), 2);
}

TEST(LocalExtraction, ADesktopThatCannotOpenTheFolderLeavesItsPathOnScreen)
{
    ExtractionFixture f;
    // The process stub now reports that the desktop could not open the folder, so the handler
    // falls back to a dialog giving its native path.
    f.t.processes.desktopOpens = false;
    f.selectMessage("AAAAAAAAAA01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    EXPECT_EQ(f.workFiles().size(), 2);
    EXPECT_EQ(f.t.dialogs.texts(), QStringList{"The message's files are in this folder, which could not be opened: "
                                               + QDir::toNativeSeparators(f.workFolder())});
}

TEST(LocalExtraction, NoMatchEmptiesTheFolderAndSaysSo)
{
    ExtractionFixture f;
    f.selectMessage("AAAAAAAAAA01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    ASSERT_EQ(f.workFiles().size(), 2);
    f.selectMessage("CCCCCCCCCC01");
    // No match still empties the folder, so the previous message's two files are gone; no folder
    // is opened.
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    EXPECT_TRUE(f.workFiles().isEmpty());
    EXPECT_EQ(f.t.dialogs.texts(), QStringList{NothingFound});
    EXPECT_EQ(f.t.processes.opened.size(), 1);

    // A backup that cannot be read counts as nothing found.
    f.t.ctx.BackupTarPath = f.t.appFolder() + "/missing.tar";
    f.selectMessage("AAAAAAAAAA01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    EXPECT_EQ(f.t.dialogs.texts(), (QStringList{NothingFound, NothingFound}));
}

TEST(LocalExtraction, NoSelectionOrAShortIdExtractsNothing)
{
    struct Case {
        const char* what;
        QStringList ids;   // rows of the grid
        int currentRow;
        QString shown;
    };
    // Row 0 is the header, so making it current counts as no selection even when rows exist. In
    // every case earlier.wav survives, which shows the checks come before the folder is emptied.
    const Case cases[] = {
        {"empty grid", {}, 0, NoSelection},
        {"header row current", {"AAAAAAAAAA01"}, 0, NoSelection},
        {"nine characters", {"AAAAAAAAA"}, 1, InvalidId + "AAAAAAAAA"},
        {"empty id", {""}, 1, InvalidId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtractionFixture f;
        QDir().mkpath(f.workFolder());
        QFile earlier(f.workFolder() + "/earlier.wav");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        for (const QString& id : c.ids)
            f.selectMessage(id);
        f.grid.setCurrentRow(c.currentRow);
        cmdExtractWAVFile_Click(f.t.ctx, f.grid);
        EXPECT_EQ(f.t.dialogs.texts(), QStringList{c.shown});
        EXPECT_EQ(f.workFiles(), QStringList{"earlier.wav"});
        EXPECT_TRUE(f.t.processes.opened.isEmpty());
    }
}

// Ten characters pass, while nine are rejected in the test above.
TEST(LocalExtraction, TenCharacterIdIsAccepted)
{
    ExtractionFixture f;
    // This replaces the fixture's tar with one holding a single member.
    test::writeTar(f.t.ctx.BackupTarPath, {{"x/ABCDEFGHIJ.wav", "audio"}});
    f.selectMessage("ABCDEFGHIJ");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    EXPECT_EQ(f.workFiles(), QStringList{"ABCDEFGHIJ.wav"});
}

TEST(LocalExtraction, HostileMembersNeverLeaveTheWorkFolder)
{
    ExtractionFixture f;
    const QString outside = f.t.appFolder() + "/outside";
    QDir().mkpath(outside);
    // Members climbing with "../", an absolute path into a folder outside, a symlink followed by a
    // regular file of the same name, a directory, a fifo and a hard link, all with the message's
    // id.
    test::writeTar(f.t.ctx.BackupTarPath,
                   {{"../../EVILEVILEV01_up.wav", "up"},
                    {QFile::encodeName(outside) + "/EVILEVILEV01_abs.wav", "abs"},
                    {"x/EVILEVILEV01_link", {}, TarMember::Symlink, QFile::encodeName(outside) + "/target"},
                    {"x/EVILEVILEV01_dir/", {}, TarMember::Dir},
                    {"x/EVILEVILEV01_link", "written through the link?"},
                    {"x/EVILEVILEV01_fifo", {}, TarMember::Fifo},
                    {"x/EVILEVILEV01_hard", {}, TarMember::Hardlink, "x/EVILEVILEV01_link"}});
    f.selectMessage("EVILEVILEV01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    // Only three plain files result, each under its bare name in the work folder: the directory,
    // fifo and hard link yield nothing, and the link's name ends up holding the later regular
    // file.
    EXPECT_EQ(f.workFiles(), (QStringList{"EVILEVILEV01_abs.wav", "EVILEVILEV01_link", "EVILEVILEV01_up.wav"}));
    EXPECT_TRUE(QFileInfo(f.workFolder() + "/EVILEVILEV01_link").isFile());
    EXPECT_FALSE(QFileInfo(f.workFolder() + "/EVILEVILEV01_link").isSymLink());
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFile::exists(f.t.appFolder() + "/EVILEVILEV01_up.wav"));
}

TEST(LocalExtraction, AChangedBackupIsScannedAgainInsteadOfReadByAStaleIndex)
{
    ExtractionFixture f;
    // A store copied from the empty template gives the extraction somewhere to record the member
    // index.
    const QString store = f.t.appFolder() + "/backup.tar.MDB";
    ASSERT_TRUE(QFile::copy(f.t.appFolder() + "/EmptyMessages.mdb", store));
    f.t.ctx.MessageStoreConnectString = store;
    f.selectMessage("AAAAAAAAAA01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid); // scans and records the member index
    cmdExtractWAVFile_Click(f.t.ctx, f.grid); // reads by the index
    EXPECT_EQ(f.workFiles(), (QStringList{"AAAAAAAAAA01_part1.wav", "aaaaaaaaaa01_part2.WAV"}));
    // Counts rows of the stored member index, or -1 when the query returns no row.
    const auto indexedMembers = [&store] {
        RecordSet rs = SqliteDb(store).query("SELECT COUNT(*) FROM BackupArchiveMembers");
        return rs.moveFirst() ? rs.value(0).toInt() : -1;
    };
    // Five rows: every member of the fixture's tar, the directory included.
    EXPECT_EQ(indexedMembers(), 5);

    // The same file name now holds another backup, its members elsewhere: the index no longer
    // describes it, and the extraction still finds exactly this message's files.
    test::writeTar(f.t.ctx.BackupTarPath, {{"pad/first.bin", QByteArray(5000, 'p')},
                                           {"m/AAAAAAAAAA01_new.wav", "new"},
                                           {"m/BBBBBBBBBB01_part1.wav", "b1"}});
    QFile tar(f.t.ctx.BackupTarPath);
    ASSERT_TRUE(tar.open(QIODevice::ReadWrite));
    // Moves the modification time a minute forward, so the file no longer matches its state when
    // indexed.
    tar.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    tar.close();
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    EXPECT_EQ(f.workFiles(), QStringList{"AAAAAAAAAA01_new.wav"});
    QFile extracted(f.workFolder() + "/AAAAAAAAAA01_new.wav");
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), "new");
    // Three rows: the members of the new tar, listed by the fresh scan.
    EXPECT_EQ(indexedMembers(), 3); // the scan listed the new backup
    EXPECT_TRUE(f.t.dialogs.shown.isEmpty());
}

TEST(ExtractMessage, GivesItsOutcomeForAnObjectIdWithoutAnyDialog)
{
    ExtractionFixture f;
    // extractMessage reports folder, count and problem itself; the folder is the work folder even
    // when nothing was extracted.
    const struct {
        const char* objectId;
        int count;
        QString problem;
        QStringList files;
    } cases[] = {
        {"AAAAAAAAAA01", 2, {}, {"AAAAAAAAAA01_part1.wav", "aaaaaaaaaa01_part2.WAV"}},
        {"CCCCCCCCCC01", 0, NothingFound, {}},
        {"AAAAAAAAA", 0, InvalidId + "AAAAAAAAA", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectId);
        const ExtractionOutcome outcome = extractMessage(f.t.ctx, c.objectId);
        EXPECT_EQ(outcome.folder, f.workFolder());
        EXPECT_EQ(outcome.count, c.count);
        EXPECT_EQ(outcome.problem, c.problem);
        // The folder's contents are checked only for a case that extracted something.
        if (c.count > 0) {
            EXPECT_EQ(f.workFiles(), c.files);
        }
    }
    EXPECT_TRUE(f.t.dialogs.shown.isEmpty());
    EXPECT_TRUE(f.t.processes.opened.isEmpty()); // showing the folder is the window's part
}

TEST(LocalExtraction, PlantedLinksLeadNowhereOutsideTheWorkFolder)
{
    ExtractionFixture f;
    // A canary folder outside, the work folder a link to it, and a read-only hard link to one of its
    // files under a name the extraction will want.
    QTemporaryDir outside;
    const QString canary = outside.path();
    QFile keep(canary + "/AAAAAAAAAA01_part1.wav");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("canary");
    keep.close();
    // The work folder starts as a symlink to the canary folder; the extraction must not write
    // through it.
    ASSERT_TRUE(QFile::link(canary, f.workFolder()));
    const auto canaryIntact = [&] {
        QFile file(canary + "/AAAAAAAAAA01_part1.wav");
        return QDir(canary).entryList(QDir::Files) == QStringList{"AAAAAAAAAA01_part1.wav"}
            && file.open(QIODevice::ReadOnly) && file.readAll() == "canary";
    };

    f.selectMessage("AAAAAAAAAA01");
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    EXPECT_TRUE(canaryIntact());
    // The link has been replaced by a real folder.
    EXPECT_FALSE(QFileInfo(f.workFolder()).isSymLink());
    EXPECT_EQ(f.workFiles(), (QStringList{"AAAAAAAAAA01_part1.wav", "aaaaaaaaaa01_part2.WAV"}));
    EXPECT_TRUE(f.t.dialogs.shown.isEmpty());

    ASSERT_TRUE(QFile::remove(f.workFolder() + "/AAAAAAAAAA01_part1.wav"));
    ASSERT_TRUE(QFile::link(canary + "/AAAAAAAAAA01_part1.wav", f.workFolder() + "/link.wav")); // symbolic: removed
    // A hard link shares the canary file's data, so overwriting it in place would change the
    // canary.
    ASSERT_EQ(::link(QFile::encodeName(canary + "/AAAAAAAAAA01_part1.wav").constData(),
                     QFile::encodeName(f.workFolder() + "/AAAAAAAAAA01_part1.wav").constData()), 0);
    ASSERT_TRUE(keep.setPermissions(QFileDevice::ReadOwner)); // read-only: it stays
    // The symlink is removed, the read-only hard link stays, part2 is extracted, and the dialog
    // names the part that was blocked.
    cmdExtractWAVFile_Click(f.t.ctx, f.grid);
    ASSERT_TRUE(keep.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(canaryIntact());
    EXPECT_EQ(f.workFiles(), (QStringList{"AAAAAAAAAA01_part1.wav", "aaaaaaaaaa01_part2.WAV"}));
    EXPECT_EQ(f.t.dialogs.texts(),
              QStringList{"Not every file of the message could be extracted: " + f.workFolder()
                          + "/AAAAAAAAAA01_part1.wav: a file that cannot be removed (read-only, or not a plain file) "
                            "is in the way, so the member of that name was not extracted"});
    EXPECT_EQ(f.t.processes.opened.size(), 1); // the box names what is missing; the folder was shown before
}
