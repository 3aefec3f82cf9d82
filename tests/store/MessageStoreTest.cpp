#include "platform/ErrorReport.h"
#include "store/MessageStore.h"

#include "TestContext.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::storeRows;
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

// Messages for three owners, one of them met in other letter case, with text to fold and an
// arrival that is not a date.
std::vector<StoredMessage> ownersMessages(int count)
{
    const QStringList owners = {"a@corp.example", "B@Corp.Example", "zoë@corp.example", "b@corp.example"};
    std::vector<StoredMessage> rows;
    for (int i = 0; i < count; ++i) {
        StoredMessage row;
        row.ToAlias = "alias";
        row.ToAddress = owners[i % owners.size()];
        row.MessageObjectID = QString::number(1000000000 + i);
        if (i % 7)
            row.ArrivalTime = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).addSecs(-60 * (i % 50));
        row.CallerANI = QString("555-01%1").arg(i);
        row.FromDisplayName = "Zoë Ångström";
        row.Subject = QString("Ärger %1").arg(i);
        rows.push_back(row);
    }
    return rows;
}

// The tables the search rows and owners' keys live in, row by row.
QStringList searchState(const QString& storePath)
{
    return storeRows(storePath, "SELECT * FROM Users ORDER BY rowid") + storeRows(storePath, "SELECT * FROM MessageOwners ORDER BY OwnerId")
           + storeRows(storePath, "SELECT * FROM MessageSearch ORDER BY MessageRowId")
           + storeRows(storePath, "SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger') ORDER BY name");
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

TEST(MessageStoreWriter, WritesTheSearchRowsAndKeysTheStoresTriggersWouldAndLeavesThemToOtherWriters)
{
    // Rows that the store's trigger takes, rows added with one statement into the search table's
    // index, and enough for that index to be made again in one pass.
    for (const int count : {5, 100, 1500}) {
        SCOPED_TRACE(count);
        TestContext t;
        QStringList problems;
        ASSERT_TRUE(StartNewMessageFile(t.ctx, "written.tar", problems));
        const QString written = t.ctx.MessageStoreConnectString;
        ASSERT_TRUE(StartNewMessageFile(t.ctx, "plain.tar", problems));
        const QString plain = t.ctx.MessageStoreConnectString;
        {
            MessageStoreWriter store(written);
            for (const StoredMessage& row : ownersMessages(count)) {
                if (!store.hasUser(row.ToAddress))
                    store.addUser(row.ToAlias, row.ToAddress, "name");
                store.addMessage(row);
            }
        }
        {
            // The same rows through the store's triggers, as any other program writes them.
            SqliteDb db(plain);
            prepareMessageStore(db, plain);
            db.exec("BEGIN");
            for (const StoredMessage& row : ownersMessages(count)) {
                if (db.query("SELECT 1 FROM Users WHERE SMTPAddressKey = dw_fold_case(?)", {row.ToAddress}).recordCount() == 0)
                    db.run("INSERT INTO Users (Alias, SMTPAddress, DisplayName) VALUES (?, ?, 'name')", {row.ToAlias, row.ToAddress});
                db.run(messageInsertStatement(), columnValues(row));
            }
            db.exec("COMMIT");
        }
        EXPECT_EQ(searchState(written), searchState(plain));
        // Changed afterwards by a plain writer, both keep their search rows alike.
        for (const QString& path : {written, plain}) {
            SqliteDb db(path);
            db.run("INSERT INTO Users (Alias, SMTPAddress, DisplayName) VALUES ('new', 'New@Corp.Example', 'New')");
            db.run("INSERT INTO Messages (ToAddress, MessageObjectID, Subject) VALUES ('new@corp.example', '2000000000', 'Neu')");
            db.run("UPDATE Messages SET Subject = 'Geändert', ToAddress = 'a@corp.example' WHERE rowid = 2");
            db.run("DELETE FROM Messages WHERE rowid = 3");
        }
        EXPECT_EQ(searchState(written), searchState(plain));
        EXPECT_EQ(storeRows(written, "SELECT MessageRowId FROM MessageSearch WHERE MessageRowId IN (2, 3) OR Fields LIKE '%neu'"
                                     " ORDER BY 1"),
                  QStringList({"2", QString::number(count + 1)}));
    }
}
