#include "platform/ErrorReport.h"
#include "store/MessageStore.h"

#include "TestContext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

namespace {

void addOwner(const QString& storePath, const QString& address)
{
    MessageStoreWriter store(storePath);
    store.addUser("alias", address, "name");
}

int owners(const QString& storePath)
{
    return SqliteDb(storePath).query("SELECT * FROM Users").recordCount();
}

} // namespace

TEST(StartNewMessageFile, CreatesTheFolderAndReplacesAnEarlierStoreOfTheSameName)
{
    TestContext t;
    QStringList problems;
    ASSERT_FALSE(QDir(t.appFolder() + "/MessageMDBs").exists());
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    const QString store = t.appFolder() + "/MessageMDBs/week12.tar.MDB";
    EXPECT_EQ(t.ctx.MessageStoreConnectString, store);
    addOwner(store, "a@corp.example");
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "other.tar", problems));
    addOwner(t.ctx.MessageStoreConnectString, "b@corp.example");

    // Opening week12.tar again starts from an empty copy; the other backup's store is untouched.
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    EXPECT_EQ(owners(store), 0);
    EXPECT_EQ(owners(t.appFolder() + "/MessageMDBs/other.tar.MDB"), 1);
    EXPECT_TRUE(problems.isEmpty());
}

TEST(StartNewMessageFile, AJournalLeftByAnImportThatDiedIsNotPlayedIntoTheNewStore)
{
    TestContext t;
    QStringList problems;
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    const QString store = t.ctx.MessageStoreConnectString;
    addOwner(store, "earlier@corp.example");
    {
        // An import cut off mid-batch: its pages have spilled into the store and its journal is hot.
        const QString dying = t.appFolder() + "/dying.MDB";
        ASSERT_TRUE(QFile::copy(store, dying));
        SqliteDb db(dying);
        db.exec("PRAGMA cache_size = 10; BEGIN");
        for (int i = 0; i < 2000; ++i)
            db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES ('a', ?, ?)",
                   {QString(200, 'n'), QString::number(i) + "@corp.example"});
        ASSERT_TRUE(QFile::exists(dying + "-journal"));
        ASSERT_TRUE(QFile::remove(store));
        ASSERT_TRUE(QFile::copy(dying, store));
        ASSERT_TRUE(QFile::copy(dying + "-journal", store + "-journal"));
    }

    ASSERT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    EXPECT_EQ(owners(store), 0);
    EXPECT_EQ(SqliteDb(store).query("PRAGMA integrity_check").value(0).toString(), "ok");
}

TEST(StartNewMessageFile, MissingTemplateKeepsTheCurrentStore)
{
    TestContext t(false);
    QStringList problems;
    t.ctx.MessageStoreConnectString = "earlier";
    EXPECT_FALSE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    EXPECT_EQ(problems, QStringList{"Can't find the empty messages MDB file - try reinstalling Dredgewell."});
    EXPECT_EQ(t.ctx.MessageStoreConnectString, "earlier");
    EXPECT_TRUE(t.dialogs.shown.isEmpty()); // the window shows the problems, not the store
}

TEST(StartNewMessageFile, AStoreThatCannotBeReplacedIsReported)
{
    TestContext t;
    QStringList problems;
    // A folder in the store's place can neither be deleted as a file nor overwritten by the copy.
    ASSERT_TRUE(QDir().mkpath(t.appFolder() + "/MessageMDBs/week12.tar.MDB/inside"));
    EXPECT_FALSE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    ASSERT_EQ(problems.size(), 2);
    for (const QString& shown : problems)
        EXPECT_TRUE(shown.startsWith("(error) 75 (")) << shown.toStdString();
    EXPECT_TRUE(problems[1].endsWith(") in procedure StartNewMessageFile of Module modSonaraMessages"));
}

TEST(MessageStoreWriter, RowsBeforeAFailureAreKept)
{
    TestContext t;
    QStringList problems;
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    {
        MessageStoreWriter store(t.ctx.MessageStoreConnectString);
        store.addUser("a", "a@corp.example", "A");
        StoredMessage row;
        row.ToAddress = "a@corp.example";
        store.addMessage(row);
        // The unique owner index refuses a second row for the same address in other letter case.
        EXPECT_THROW(store.addUser("a", "A@CORP.EXAMPLE", "A"), Failure);
        EXPECT_TRUE(store.hasUser("A@Corp.Example"));
    }
    SqliteDb db(t.ctx.MessageStoreConnectString);
    EXPECT_EQ(db.query("SELECT * FROM Users").recordCount(), 1);
    EXPECT_EQ(db.query("SELECT * FROM Messages").recordCount(), 1);
}

TEST(MessageStoreWriter, SearchRowsThatDoNotFitTakeTheNewestMessagesAlongAndKeepTheRest)
{
    TestContext t;
    QStringList problems;
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    const QString path = t.ctx.MessageStoreConnectString;
    {
        MessageStoreWriter store(path);
        // The search table takes 30 rows, as a nearly full disk would.
        SqliteDb(path).exec("CREATE TRIGGER full BEFORE INSERT ON MessageSearch WHEN (SELECT COUNT(*) FROM MessageSearch) >= 30 "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
        store.addUser("a", "a@corp.example", "A");
        for (int i = 0; i < 100; ++i) {
            StoredMessage row;
            row.ToAddress = i % 2 ? "a@corp.example" : "B@Corp.Example";
            row.MessageObjectID = QString::number(1000000000 + i);
            row.ArrivalTime = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).addSecs(-60 * i);
            row.Subject = QString("subject %1").arg(i);
            store.addMessage(row);
        }
        try {
            store.commit();
            ADD_FAILURE() << "the commit did not report the full store";
        } catch (const Failure& f) {
            EXPECT_EQ(f.description(), "database or disk is full");
        }
    }
    SqliteDb db(path);
    const int kept = db.query("SELECT COUNT(*) FROM Messages").value(0).toInt();
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 30);
    // The oldest rows stay, each with its searched fields; the committed store has its index and trigger.
    EXPECT_EQ(db.query("SELECT max(rowid) FROM Messages").value(0).toInt(), kept);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM Messages JOIN MessageSearch ON MessageRowId = Messages.rowid "
                       "WHERE Fields LIKE '%subject ' || (Messages.rowid - 1) || '%'")
                  .value(0)
                  .toInt(),
              kept);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM MessageSearch").value(0).toInt(), kept);
    EXPECT_EQ(db.query("SELECT name FROM sqlite_master WHERE name IN ('MessageSearchByOwner', 'MessageSearchAdd') "
                       "ORDER BY name")
                  .recordCount(),
              2);
}
