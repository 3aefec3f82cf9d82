// The library of backups through dredgewell-cli and its own interface: a series of generated nightly
// backups (LibrarySeries.h), listed, compared, searched across, reopened and taken in again.
#include "LibrarySeries.h"

#include "shell/OpenBackup.h"
#include "library/BackupLibrary.h"
#include "library/LibraryImport.h"
#include "platform/MainFormState.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace dw::test {
namespace {

// Splits CLI output into lines, skipping empty ones so a trailing newline gives no row, then each
// line into tab-separated fields; an empty field inside a line is kept.
QList<QStringList> rowsOf(const QString& out)
{
    QList<QStringList> rows;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows.append(line.split(QLatin1Char('\t')));
    return rows;
}

using BackupLibraryTest = LibraryTest;

// Each entry row has seven fields: number, path, backup date, owner count, message count,
// completeness and import time; the series has four owners every night.
TEST_F(BackupLibraryTest, EveryImportIsAnEntryOncePerPathWithItsCounts)
{
    series.importAll();
    const auto listed = [&] {
        const CliRun backups = cli({"backups"});
        EXPECT_EQ(backups.status, 0) << backups.err.toStdString();
        return rowsOf(backups.out);
    };
    const QList<QStringList> rows = listed();
    ASSERT_EQ(rows.size(), 3);
    for (int night = 0; night < 3; ++night) {
        SCOPED_TRACE(night);
        const QStringList& row = rows[night];
        ASSERT_EQ(row.size(), 7);
        EXPECT_EQ(row[0], QString::number(night + 1));
        EXPECT_EQ(row[1], series.paths[night]); // the same file name in three folders: three entries
        EXPECT_EQ(row[3], "4");
        EXPECT_EQ(row[4], QString::number(series.ids[night].size()));
        EXPECT_EQ(row[5], "true");
        EXPECT_EQ(QDateTime::fromString(row[6], "yyyy-MM-dd HH:mm:ss").date(), QDate::currentDate());
    }
    // Sorted by backup date, the newest arrival: each night's is later than the one before.
    EXPECT_LT(rows[0][2], rows[1][2]);
    EXPECT_LT(rows[1][2], rows[2][2]);

    // The same backup again: the same entry, not a fourth.
    ASSERT_EQ(cli({"import", series.paths[0]}).status, 0);
    const QList<QStringList> again = listed();
    ASSERT_EQ(again.size(), 3);
    for (int night = 0; night < 3; ++night)
        EXPECT_EQ(again[night].mid(0, 6), rows[night].mid(0, 6));
}

TEST_F(BackupLibraryTest, TheWindowsOpenTakesTheBackupIntoTheLibraryToo)
{
    const QString backup = series.write(0);
    t.dialogs.files.push_back(backup);
    MainFormState form;
    // The file dialog is answered from t.dialogs.files, so the window's open path runs with no one
    // present.
    ConnectToTARFile(t.ctx, form, nullptr);
    ASSERT_TRUE(QFileInfo::exists(t.ctx.folders().messageStore("backup.tar"))); // the documented store as ever
    const std::vector<BackupEntry> entries = BackupLibrary(catalog()).entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, backup);
    EXPECT_EQ(entries[0].messages, 23);
    EXPECT_TRUE(entries[0].complete);
    // The entry opens as a backup of its own, with the counts of the import.
    const OpenedBackup opened = BackupLibrary(catalog()).open(entries[0].number);
    EXPECT_EQ(opened.backupPath(), backup);
    EXPECT_EQ(opened.messageCount(), 23);
    EXPECT_EQ(opened.ownerCount(), 4);
}

TEST_F(BackupLibraryTest, DiffGivesExactlyTheMessagesGoneAndNew)
{
    series.importAll();
    const QSet<QString>* ids = series.ids.constData();
    // The series' own changes, so the sets below are not empty by accident.
    ASSERT_EQ((ids[0] - ids[1]).size(), 2);
    ASSERT_EQ((ids[1] - ids[0]).size(), 3);
    ASSERT_EQ((ids[0] - ids[2]).size(), 2);
    ASSERT_EQ((ids[2] - ids[0]).size(), 5);

    struct Case {
        QStringList arguments;
        QSet<QString> gone;
        QSet<QString> added;
    } cases[] = {
        {{"1", "2"}, ids[0] - ids[1], ids[1] - ids[0]},
        {{"1", "3"}, ids[0] - ids[2], ids[2] - ids[0]},
        {{series.paths[0], series.paths[2], "--gone"}, ids[0] - ids[2], {}},
        {{"1", series.paths[2], "--new"}, {}, ids[2] - ids[0]},
        {{"2", "1"}, ids[1] - ids[0], ids[0] - ids[1]},
        {{"3", "3"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun diff = cli(QStringList{"diff"} + c.arguments);
        ASSERT_EQ(diff.status, 0) << diff.err.toStdString();
        QSet<QString> gone, added;
        QStringList owners;
        for (const QStringList& row : rowsOf(diff.out)) {
            ASSERT_EQ(row.size(), 6);
            ASSERT_TRUE(row[0] == "gone" || row[0] == "new") << row[0].toStdString();
            (row[0] == "gone" ? gone : added).insert(row[1]);
            // The owner is lower-cased before the order check, so rows grouped by owner in any
            // letter case pass.
            owners.append(row[2].toLower());
        }
        EXPECT_EQ(gone, c.gone);
        EXPECT_EQ(added, c.added);
        EXPECT_TRUE(std::is_sorted(owners.begin(), owners.end())); // grouped by owner
    }

    // One owner's changes alone, the address in other letter case.
    const QList<QStringList> all = rowsOf(cli({"diff", "1", "3"}).out);
    const QString owner = all.first()[2];
    QList<QStringList> ownersRows;
    std::copy_if(all.begin(), all.end(), std::back_inserter(ownersRows),
                 [&](const QStringList& row) { return row[2].compare(owner, Qt::CaseInsensitive) == 0; });
    // The --owner filter ignores letter case: the upper-cased address must give exactly that
    // owner's rows, which are fewer than all.
    EXPECT_EQ(rowsOf(cli({"diff", "1", "3", "--owner", owner.toUpper()}).out), ownersRows);
    EXPECT_LT(ownersRows.size(), all.size());

    // Both filters together, or one entry alone, is a usage error with status 2; an entry number
    // not in the library fails with status 1.
    EXPECT_EQ(cli({"diff", "1", "3", "--gone", "--new"}).status, 2);
    EXPECT_EQ(cli({"diff", "1"}).status, 2);
    const CliRun unknown = cli({"diff", "1", "9"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains("9 is not in the backup library")) << unknown.err.toStdString();
}

TEST_F(BackupLibraryTest, FindAcrossBackupsListsEachMessageOnceWithTheBackupsThatHoldIt)
{
    series.importAll();
    const CliRun found = cli({"find", "--all-backups"});
    ASSERT_EQ(found.status, 0) << found.err.toStdString();
    const QSet<QString> every = series.ids[0] + series.ids[1] + series.ids[2];
    QSet<QString> seen;
    for (const QStringList& row : rowsOf(found.out)) {
        // One leading field, fourteen message fields, then five about the holding backups: how
        // many, the first and last path, and the first and last entry number. The message id is
        // field 4 and the subject field 10.
        ASSERT_EQ(row.size(), 1 + 14 + 5);
        const QString id = row[4];
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
        QList<int> holding;
        for (int night = 0; night < 3; ++night)
            if (series.ids[night].contains(id))
                holding.append(night);
        ASSERT_FALSE(holding.isEmpty());
        // The nights are checked in order, so the first and last holding night are entries
        // holding.first() + 1 and holding.last() + 1.
        EXPECT_EQ(row[15], QString::number(holding.size()));
        EXPECT_EQ(row[16], series.paths[holding.first()]);
        EXPECT_EQ(row[17], series.paths[holding.last()]);
        EXPECT_EQ(row[18], QString::number(holding.first() + 1));
        EXPECT_EQ(row[19], QString::number(holding.last() + 1));
    }
    EXPECT_EQ(seen, every);

    // The criteria narrow it as they narrow a find in one backup.
    const QList<QStringList> unknownCallers = rowsOf(cli({"find", "--all-backups", "--subject", "unknown caller"}).out);
    EXPECT_FALSE(unknownCallers.isEmpty());
    EXPECT_LT(unknownCallers.size(), every.size());
    for (const QStringList& row : unknownCallers)
        EXPECT_TRUE(row[10].contains("unknown caller")) << row[10].toStdString();
}

TEST_F(BackupLibraryTest, ReopeningAnUnchangedBackupImportsNothingAndLaterCommandsReadIt)
{
    series.importAll();
    // Size and modification time of the store, the catalog and the dump copy; if use re-imported
    // anything, at least one stamp would differ.
    const QStringList watched{t.ctx.folders().messageStore("backup.tar"), catalog(),
                              t.ctx.folders().dumpFolder() + "/tbl_BodyPart.data"};
    const auto stamps = [&] {
        QStringList s;
        for (const QString& file : watched) {
            const QFileInfo info(file);
            EXPECT_TRUE(info.exists()) << file.toStdString();
            s.append(QString::number(info.size()) + "@" + QString::number(info.lastModified().toMSecsSinceEpoch()));
        }
        return s;
    };
    const QStringList before = stamps();

    for (const QString& name : {QStringLiteral("1"), series.paths[1]}) {
        SCOPED_TRACE(name.toStdString());
        // "1" is the first night's entry number; the other name is the second night's path.
        const int night = name == "1" ? 0 : 1;
        const CliRun use = cli({"use", name});
        ASSERT_EQ(use.status, 0) << use.err.toStdString();
        EXPECT_TRUE(use.err.isEmpty()) << use.err.toStdString(); // no progress: nothing was imported
        EXPECT_TRUE(use.out.startsWith(QString::number(night + 1) + "\t" + series.paths[night] + "\t"));
        EXPECT_EQ(stamps(), before);

        QSet<QString> found;
        for (const QStringList& row : rowsOf(cli({"find"}).out))
            found.insert(row[4]);
        EXPECT_EQ(found, series.ids[night]);
        EXPECT_EQ(rowsOf(cli({"owners"}).out).size(), 4);
    }
    // Another listed backup than the one `use` opened, for one command.
    QSet<QString> ofOwner;
    const QString owner = rowsOf(cli({"owners"}).out).first()[2];
    // --from 3 reads the third entry's store for one command, while use still points at the
    // second.
    for (const QStringList& row : rowsOf(cli({"messages", owner, "--from", "3"}).out))
        ofOwner.insert(row[3]);
    EXPECT_FALSE(ofOwner.isEmpty());
    EXPECT_TRUE((ofOwner - series.ids[2]).isEmpty());

    // An import ends the use: later commands read the store of the backup imported last.
    ASSERT_EQ(cli({"import", series.paths[2]}).status, 0);
    QSet<QString> afterImport;
    for (const QStringList& row : rowsOf(cli({"find"}).out))
        afterImport.insert(row[4]);
    EXPECT_EQ(afterImport, series.ids[2]);

    const CliRun unlisted = cli({"use", t.dir.filePath("nowhere.tar")});
    EXPECT_EQ(unlisted.status, 1);
    EXPECT_TRUE(unlisted.err.contains("is not in the backup library")) << unlisted.err.toStdString();
}

TEST_F(BackupLibraryTest, AChangedFileAtTheSamePathIsNoticedAndImportedAgain)
{
    series.importAll();
    // The second night's path now holds other messages, so its size or contents no longer match
    // the entry.
    series.write(1, 2); // other messages where the second night's backup was
    const CliRun refused = cli({"messages", "ann.smith@velvox.example.com", "--from", series.paths[1]});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("has changed since it was taken into the backup library")) << refused.err.toStdString();

    const CliRun use = cli({"use", "2"});
    ASSERT_EQ(use.status, 0) << use.err.toStdString();
    // use on the changed entry imports it again, so afterwards the stored ids share none with the
    // old second night and the entry's count matches the new contents.
    EXPECT_TRUE(use.err.contains("has changed since it was added; importing it again")) << use.err.toStdString();
    const QSet<QString> now = series.storedIds();
    EXPECT_FALSE(now.intersects(series.ids[1]));
    const QList<QStringList> rows = rowsOf(cli({"backups"}).out);
    ASSERT_EQ(rows.size(), 3);
    const auto entry = std::find_if(rows.begin(), rows.end(), [](const QStringList& row) { return row[0] == "2"; });
    ASSERT_NE(entry, rows.end());
    EXPECT_EQ((*entry)[1], series.paths[1]);
    EXPECT_EQ((*entry)[4], QString::number(now.size()));

    QSet<QString> gone;
    for (const QStringList& row : rowsOf(cli({"diff", "1", "2", "--gone"}).out))
        gone.insert(row[1]);
    // The diff reads the entry as re-imported, not as it was first taken in.
    EXPECT_EQ(gone, series.ids[0] - now);
}

TEST_F(BackupLibraryTest, RemovingAnEntryDropsWhatOnlyItHeldAndEachMessageIsKeptOnce)
{
    series.importAll();
    BackupLibrary library(catalog());
    const auto kept = [&] { return SqliteDb(catalog()).query("SELECT count(*) FROM Messages").value(0).toInt(); };
    EXPECT_EQ(kept(), (series.ids[0] + series.ids[1] + series.ids[2]).size());

    // One message held only by the first night and one held by all three; the history sizes
    // confirm which is which.
    const QString onlyInFirst = *(series.ids[0] - series.ids[1] - series.ids[2]).begin();
    const QString inAll = *(series.ids[0] & series.ids[1] & series.ids[2]).begin();
    ASSERT_EQ(library.history(onlyInFirst).size(), 1u);
    ASSERT_EQ(library.history(inAll).size(), 3u);

    // Removing entry 1 drops only messages no other entry holds; a message held elsewhere stays
    // once and keeps its other entries in its history.
    library.remove(1);
    EXPECT_EQ(kept(), (series.ids[1] + series.ids[2]).size());
    EXPECT_TRUE(library.history(onlyInFirst).empty());
    const std::vector<BackupEntry> holding = library.history(inAll);
    ASSERT_EQ(holding.size(), 2u);
    EXPECT_EQ(holding[0].path, series.paths[1]);
    EXPECT_EQ(holding[1].path, series.paths[2]);
    EXPECT_FALSE(library.resolve(series.paths[0]).has_value());
    EXPECT_EQ(library.entries().size(), 2u);
    // Nothing of the removed entry is found across the rest.
    EXPECT_FALSE(cli({"find", "--all-backups"}).out.contains(onlyInFirst));
}

TEST_F(BackupLibraryTest, AFolderOfBackupsIsAddedInOneGoWithProgressAndCancel)
{
    for (int night = 0; night < 3; ++night)
        series.paths.append(series.write(night));
    // The parent of the first night's folder, so all three night folders lie beneath it.
    const QString nights = QFileInfo(series.paths[0]).absolutePath() + "/..";

    // Cancelled when the second backup is about to start: the first is in, the rest is not.
    std::vector<AddProgress> reports;
    // The callback returns true while no backup is finished and false once the first is done,
    // which cancels before the second starts.
    const AddOutcome cancelled = addBackups(t.ctx, {nights}, [&](const AddProgress& state) {
        reports.push_back(state);
        return state.backupsDone < 1;
    });
    EXPECT_TRUE(cancelled.cancelled);
    ASSERT_EQ(cancelled.taken.size(), 1u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().backupsTotal, 3);
    EXPECT_GT(reports.back().records, 0);
    EXPECT_EQ(rowsOf(cli({"backups"}).out).size(), 1);

    // The folder is added again: the first backup is already in and unchanged, so only the other
    // two are taken, counted as "1 of 2" in the progress.
    const CliRun add = cli({"add", nights});
    ASSERT_EQ(add.status, 0) << add.err.toStdString();
    const QList<QStringList> added = rowsOf(add.out);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0][1], series.paths[1]);
    EXPECT_EQ(added[1][1], series.paths[2]);
    EXPECT_TRUE(add.err.contains("backups 1 of 2")) << add.err.toStdString();
    EXPECT_TRUE(add.err.contains("1 backup(s) already in the library and unchanged")) << add.err.toStdString();
    EXPECT_EQ(rowsOf(cli({"backups"}).out).size(), 3);

    const CliRun missing = cli({"add", t.dir.filePath("none.tar")});
    EXPECT_EQ(missing.status, 1);
    // A missing path fails with status 1 and names the file; add with no path is a usage error,
    // status 2.
    EXPECT_TRUE(missing.err.contains("none.tar: no such file")) << missing.err.toStdString();
    EXPECT_EQ(cli({"add"}).status, 2);
}

} // namespace
} // namespace dw::test
