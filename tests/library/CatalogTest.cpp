// The catalog under the library: which entries hold which message as each entry is taken in again,
// removed and added, and a catalog of the earlier layout brought up to date.
#include "LibrarySeries.h"

#include "platform/ErrorReport.h"

#include <QFileInfo>

#include <map>

namespace dw::test {
namespace {

using EntryIds = std::map<qint64, QSet<QString>>;

class CatalogTest : public LibraryTest {
protected:
    void run(const QStringList& arguments)
    {
        const CliRun done = cli(arguments);
        ASSERT_EQ(done.status, 0) << done.err.toStdString();
    }
    int count(const QString& table) const { return SqliteDb(catalog()).query("SELECT count(*) FROM " + table).value(0).toInt(); }

    // What each listed entry reads as a store of its own.
    EntryIds entryIds()
    {
        EntryIds found;
        BackupLibrary library(catalog());
        for (const BackupEntry& entry : library.entries()) {
            SqliteDb store(library.storeOf(entry.number));
            RecordSet rows = store.query(QStringLiteral("SELECT MessageObjectID FROM Messages"));
            QSet<QString>& ids = found[entry.number];
            for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
                ids.insert(rows.value(0).toString());
        }
        return found;
    }
};

TEST_F(CatalogTest, EachEntryReadsExactlyItsBackupAsEntriesAreTakenInAgainRemovedAndAdded)
{
    series.importAll();
    const QSet<QString>* ids = series.ids.constData();
    EXPECT_EQ(entryIds(), (EntryIds{{1, ids[0]}, {2, ids[1]}, {3, ids[2]}}));
    const int runs = count("Presence");

    // The middle night replaced by other messages, then put back: the first and third keep theirs,
    // and the runs of the messages all three hold are one again.
    series.write(1, 2);
    run({"use", "2"});
    const QSet<QString> other = series.storedIds();
    EXPECT_EQ(entryIds(), (EntryIds{{1, ids[0]}, {2, other}, {3, ids[2]}}));
    series.write(1);
    run({"use", "2"});
    EXPECT_EQ(entryIds(), (EntryIds{{1, ids[0]}, {2, ids[1]}, {3, ids[2]}}));
    EXPECT_EQ(count("Presence"), runs);
    EXPECT_EQ(count("Messages"), (ids[0] + ids[1] + ids[2]).size());

    BackupLibrary(catalog()).remove(2);
    EXPECT_EQ(entryIds(), (EntryIds{{1, ids[0]}, {3, ids[2]}}));
    EXPECT_EQ(count("Messages"), (ids[0] + ids[2]).size());
    run({"import", series.paths[1]});
    EXPECT_EQ(entryIds(), (EntryIds{{1, ids[0]}, {3, ids[2]}, {4, ids[1]}}));
}

TEST_F(CatalogTest, ACatalogOfTheEarlierLayoutIsBroughtUpToDateAndANewerOneRefused)
{
    series.importAll();
    const EntryIds before = entryIds();
    const QString across = cli({"find", "--all-backups"}).out;
    {
        // The earlier layout: a row for each entry and message, and hashes of another kind.
        SqliteDb db(catalog());
        db.exec("CREATE TABLE Rows (BackupId INTEGER NOT NULL, MessageRowId INTEGER NOT NULL,"
                " PRIMARY KEY (BackupId, MessageRowId)) WITHOUT ROWID;"
                "INSERT INTO Rows SELECT b.BackupId, p.MessageRowId FROM Presence AS p"
                " JOIN Backups AS b ON b.BackupId BETWEEN p.FirstBackup AND p.LastBackup;"
                "DROP TABLE Presence; ALTER TABLE Rows RENAME TO Presence;"
                "CREATE INDEX PresenceByMessage ON Presence (MessageRowId, BackupId);"
                "CREATE INDEX MessageSearchByOwner ON MessageSearch (OwnerId, MessageRowId);"
                "UPDATE Messages SET ContentHash = rowid * 7919; UPDATE LibraryVersion SET Version = 1");
    }
    EXPECT_EQ(entryIds(), before);
    EXPECT_EQ(cli({"find", "--all-backups"}).out, across);
    // The hashes are made anew: taking the third night in again adds no version.
    const int versions = count("Messages");
    run({"import", series.paths[2]});
    EXPECT_EQ(count("Messages"), versions);
    EXPECT_EQ(entryIds(), before);

    SqliteDb(catalog()).exec("UPDATE LibraryVersion SET Version = 3");
    try {
        BackupLibrary library(catalog());
        FAIL() << "a catalog of a newer version was opened";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains("made by another version of Dredgewell")) << failure.description().toStdString();
    }
}

TEST_F(CatalogTest, ALongTakeLetsItsCallerRunNowAndThen)
{
    const QString path = t.dir.filePath(QStringLiteral("large/backup.tar"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const ToolRun made = runAppTool(QStringLiteral("make-sample-backup"),
                                    {QStringLiteral("--messages"), QStringLiteral("3000"), QStringLiteral("--owners"),
                                     QStringLiteral("20"), QStringLiteral("--audio-kb"), QStringLiteral("0"), path});
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    run({"import", path});
    // Into a catalog of its own, where every version is new.
    int ticks = 0;
    BackupLibrary library(t.dir.filePath(QStringLiteral("another.db")));
    const qint64 number = library.take(path, t.ctx.folders().messageStore(QStringLiteral("backup.tar")), [&] { ++ticks; });
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(SqliteDb(t.dir.filePath(QStringLiteral("another.db"))).query(QStringLiteral("SELECT count(*) FROM Messages")).value(0).toInt(), 3000);
}

} // namespace
} // namespace dw::test
