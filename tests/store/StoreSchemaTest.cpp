/*
 * Checks that a store stays readable by plain SQLite, which has none of the program's functions or
 * collations, and that the program still matches owners across letter case. Each case either
 * writes a new store through MessageStoreWriter or writes rows straight into an older schema
 * (user_version 0, 1 or 2), which a MessageStoreReader then opens. A Python child process then
 * reads every table and view and answers fixed queries. The second test shows that duplicate
 * owners let in by a version-0 store survive being brought up.
 */
#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"
#include "store/MessageSearch.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"
#include "store/StoreSchema.h"

#include "TestContext.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

namespace {

// What the program of version 2 added to a store: its search tables, a view and triggers that name
// the program's own functions, and the address indexes in its own collation (from the template).
const char* const VersionTwo = R"sql(
CREATE INDEX MessagesByToAddress ON Messages (ToAddress COLLATE UNICODE_NOCASE);
CREATE UNIQUE INDEX UsersBySMTPAddress ON Users (SMTPAddress COLLATE UNICODE_NOCASE);
CREATE TABLE MessageOwners (OwnerId INTEGER PRIMARY KEY, OwnerKey TEXT NOT NULL UNIQUE);
CREATE TABLE MessageSearch (OwnerId INTEGER NOT NULL, Arrival INTEGER NOT NULL, MessageRowId INTEGER NOT NULL,
    Fields TEXT NOT NULL, PRIMARY KEY (OwnerId, Arrival, MessageRowId)) WITHOUT ROWID;
CREATE INDEX MessageSearchByOwner ON MessageSearch (OwnerId, MessageRowId);
CREATE VIEW MessageSearchRows AS
    SELECT MessageOwners.OwnerId, coalesce(unixepoch(ArrivalTime), 0) AS Arrival, Messages.rowid AS MessageRowId,
           dw_search_fields(CallerANI, FromAddress, FromDisplayName, Subject) AS Fields
    FROM Messages JOIN MessageOwners ON MessageOwners.OwnerKey = dw_fold_case(Messages.ToAddress);
CREATE TRIGGER MessageSearchAdd AFTER INSERT ON Messages BEGIN
    INSERT OR IGNORE INTO MessageOwners (OwnerKey) VALUES (dw_fold_case(NEW.ToAddress));
    INSERT INTO MessageSearch SELECT * FROM MessageSearchRows WHERE MessageRowId = NEW.rowid;
END;
PRAGMA user_version = 2;
)sql";

// The address has non-ASCII letters (ë, å), so folding beyond A-Z is exercised; the test derives
// from it a second message for the same owner in upper case and a third message for another owner.
const StoredMessage Zoe{"zoe", "zoë.åberg@corp.example", "Zoë", "0000000001AAAA", "bob@corp.example", "Bob",
                        QDateTime(QDate(2026, 3, 29), QTime(3, 0)), "<m1@corp.example>", "5551234", "First",
                        true, false, false, false};

// Reads every table and view of the store with Python's sqlite3 module (plain SQLite, none of the
// program's functions or collations), then runs what a person would type; one line per answer.
QStringList readWithPlainSqlite(const QString& store)
{
    // Selecting from every table and view fails if any of them calls a function the plain module
    // lacks. The Zoe query's 'collate nocase' and 'like' fold ASCII only, so both zoe messages are
    // found through LIKE's leading 'zo'. The join matches only the exact lower-case address, so
    // only "First" comes back. The last line counts schema entries naming UNICODE_NOCASE or any
    // view.
    const char* const script = R"py(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name").fetchall():
    db.execute('SELECT * FROM "%s"' % name).fetchall()
    db.execute('SELECT count(*) FROM "%s"' % name).fetchall()
print(db.execute("select count(*) from Messages").fetchone()[0])
print(db.execute("select count(*) from Users").fetchone()[0])
print(",".join(r[0] for r in db.execute("select SMTPAddress from Users order by SMTPAddress")))
print(",".join(r[0] for r in db.execute("select MessageObjectID from Messages where ToAddress = 'ZOË.åBERG@corp.example' collate nocase or ToAddress like 'zo%' order by ArrivalTime")))
print(",".join(r[0] for r in db.execute("select distinct ToAddress from Messages order by ToAddress")))
print(",".join(r[0] for r in db.execute("select Subject from Messages join Users on Users.SMTPAddress = Messages.ToAddress where Users.Alias = 'zoe' order by Subject")))
print(db.execute("select count(*) from sqlite_master where sql like '%UNICODE_NOCASE%' or type = 'view'").fetchone()[0])
)py";
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without UTF-8 output the non-ASCII addresses might not print as UTF-8, which the fromUtf8
    // below expects.
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(environment);
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), store});
    // These are EXPECTs rather than ASSERTs, so a timeout or a Python error is reported and the
    // comparison still runs on whatever output was read.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so there is one entry per
    // print as long as no answer is empty.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(StoreSchema, APlainSqliteReadsEveryTableOfANewStoreAndOfOnesBroughtUpFromOlderVersions)
{
    struct Case {
        const char* name;
        const char* olderSchema; // run on the template's tables before the rows go in; none: a new store
        int version;
    } cases[] = {
        {"new store", nullptr, 1},
        {"version 0 (ASCII-only address indexes)",
         "CREATE INDEX MessagesByToAddress ON Messages (ToAddress COLLATE NOCASE);"
         "CREATE UNIQUE INDEX UsersBySMTPAddress ON Users (SMTPAddress COLLATE NOCASE);", 0},
        {"version 1 (address indexes in the program's collation)",
         "CREATE INDEX MessagesByToAddress ON Messages (ToAddress COLLATE UNICODE_NOCASE);"
         "CREATE UNIQUE INDEX UsersBySMTPAddress ON Users (SMTPAddress COLLATE UNICODE_NOCASE);", 1},
        {"version 2 (search tables with a view of the program's functions)", VersionTwo, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t;
        const QString store = t.useEmptyStore();
        // Same owner as Zoe but spelled in upper case and arriving a day later; other belongs to a
        // different owner.
        StoredMessage second = Zoe;
        second.ToAddress = "ZOË.ÅBERG@CORP.EXAMPLE";
        second.MessageObjectID = "0000000002BBBB";
        second.Subject = "Second";
        second.ArrivalTime = Zoe.ArrivalTime.addDays(1);
        StoredMessage other = Zoe;
        other.ToAddress = "ann@corp.example";
        other.MessageObjectID = "0000000003CCCC";
        if (c.olderSchema) {
            // Written as that program wrote them: straight into its tables.
            SqliteDb db(store);
            db.exec(QString::fromLatin1(c.olderSchema) + QStringLiteral("PRAGMA user_version = %1;").arg(c.version));
            // Users gets only Zoe's lower-case spelling, so the upper-case message has no exactly
            // matching Users row, as the join query's single "First" shows.
            db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES ('zoe', 'Zoë', ?), ('ann', 'Ann', ?)",
                   {Zoe.ToAddress, other.ToAddress});
            for (const StoredMessage& m : {Zoe, second, other})
                db.run("INSERT INTO Messages (ToAlias, ToAddress, MessageObjectID, ArrivalTime, Subject) VALUES (?, ?, ?, ?, ?)",
                       {m.ToAlias, m.ToAddress, m.MessageObjectID, m.ArrivalTime, m.Subject});
            // Only opening the store with a reader happens between these rows and the plain read
            // below, which expects no UNICODE_NOCASE entry or view, so opening is what brings the
            // older schema up.
            MessageStoreReader{store};
        } else {
            MessageStoreWriter writer(store);
            writer.addUser("zoe", Zoe.ToAddress, "Zoë");
            writer.addUser("ann", other.ToAddress, "Ann");
            for (const StoredMessage& m : {Zoe, second, other})
                writer.addMessage(m);
            writer.markImportComplete(3, 3);
        }
        // Distinct addresses sort bytewise: "ZOË..." (capital Z) comes before "ann", which comes
        // before "zoë...".
        EXPECT_EQ(readWithPlainSqlite(store),
                  (QStringList{"3", "2", "ann@corp.example,zoë.åberg@corp.example", "0000000001AAAA,0000000002BBBB",
                               "ZOË.ÅBERG@CORP.EXAMPLE,ann@corp.example,zoë.åberg@corp.example", "First", "0"}));

        // The program still finds an owner in any letter case, and keeps one row per owner.
        SqliteDb db(store);
        // Whatever the starting version, the store ends at the program's current version.
        EXPECT_EQ(db.query("PRAGMA user_version").value(0).toInt(), MessageStoreVersion);
        EXPECT_EQ(MessageStoreReader(store).messagesOf("Zoë.Åberg@Corp.Example").recordCount(), 2);
        // Rowids 1 and 2 are Zoe and second, in the order they were inserted.
        EXPECT_EQ(ownerMessageIds(db, "ZOË.ÅBERG@corp.example"), (std::vector<qint64>{1, 2}));
        EXPECT_EQ(MessageStoreReader(store).storedMessagesOf("zoË.åBERG@corp.example", MessageOrder::Arrival).size(), 2);
        MessageStoreWriter writer(store);
        EXPECT_TRUE(writer.hasUser("ZOË.ÅBERG@CORP.EXAMPLE"));
        // Folding letter case does not strip accents, so "zoe.aberg" is a different owner.
        EXPECT_FALSE(writer.hasUser("zoe.aberg@corp.example"));
        // A second user for an existing owner in another case is refused by the folded unique key.
        EXPECT_THROW(writer.addUser("zoe", "ZOË.ÅBERG@corp.example", "again"), Failure);
    }
}

TEST(StoreSchema, OwnersThatAnOlderStoreHeldTwiceStayListedAndTheFirstIsFound)
{
    // A store of version 0 folded A-Z only, so it let in one owner under two spellings of a non-ASCII
    // letter's case; bringing it up loses neither row.
    TestContext t;
    const QString store = t.useEmptyStore();
    {
        SqliteDb db(store);
        // Version 0's NOCASE index folds A-Z only, so it lets in both zoë and ZOË below.
        db.exec("CREATE UNIQUE INDEX UsersBySMTPAddress ON Users (SMTPAddress COLLATE NOCASE); PRAGMA user_version = 0;");
        db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES ('a', 'First', 'zoë@x.example'),"
               " ('b', 'Second', 'ZOË@x.example')");
    }
    EXPECT_EQ(MessageStoreReader(store).owners().recordCount(), 2);
    // Of the two spellings, the row carrying a folded key, and the one found by hasUser, is the
    // first one inserted.
    EXPECT_EQ(SqliteDb(store).query("SELECT DisplayName FROM Users WHERE SMTPAddressKey IS NOT NULL").value(0).toString(),
              "First");
    EXPECT_TRUE(MessageStoreWriter(store).hasUser("Zoë@X.Example"));
}
