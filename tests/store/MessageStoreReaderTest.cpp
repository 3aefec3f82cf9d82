/*
 * Checks MessageStoreReader: opening older stores, looking messages up by object id, searching
 * across owners, and reading lists of one owner's messages. Stores come from StartNewMessageFile
 * in a TestContext and are filled through MessageStoreWriter or, for the older-store test, by raw
 * inserts that bypass the search table. The ReadApi fixture also builds a second reader over a
 * catalog database that attaches the store and exposes its tables as temporary views, and each
 * ReadApi test runs its checks against both readers. Opening a store whose version is above
 * MessageStoreVersion must throw a Failure.
 */
#include "platform/ErrorReport.h"
#include "platform/RecordSet.h"
#include "store/MessageStore.h"
#include "store/MessageSearch.h"
#include "store/MessageStoreReader.h"
#include "store/StoreSchema.h"
#include "store/Transaction.h"

#include "TestContext.h"

#include <QFile>
#include <QMap>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <tuple>

using namespace dw;
using namespace dw::test;

namespace {

// Creates an empty store for the context and returns the path that readers and writers open; a
// failed start is reported, but the path is returned anyway.
QString freshStore(TestContext& t)
{
    QStringList problems;
    EXPECT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    return t.ctx.MessageStoreConnectString;
}

} // namespace

TEST(MessageStoreReader, BringsOlderStoresUpWithTheirMessagesSearchableAndRefusesNewerOnes)
{
    // Both versions are older than MessageStoreVersion, which the reader must bring the store up
    // to.
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        TestContext t;
        const QString store = freshStore(t);
        {
            // Written as a program before the search table wrote them: straight into the template's tables.
            SqliteDb db(store);
            EXPECT_EQ(db.query("PRAGMA user_version").value(0).toInt(), 1); // the template's version
            // Setting the version marks the store as written by an older program, so opening it
            // runs the upgrade.
            db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
            // Rows go straight into Messages with no search entries; the third has NULL caller,
            // sender and subject, and its owner differs from the first's only in case.
            db.run("INSERT INTO Messages (ToAddress, MessageObjectID, ArrivalTime, CallerANI, FromDisplayName, Subject) "
                   "VALUES ('zoë@corp.example', 'A1', '2026-03-07 09:38:50', '+1 555-0199', 'Åsa Öberg', 'Rückruf'),"
                   " ('ann@corp.example', 'B1', '2026-03-08 10:00:00', '5551234', 'Bob', 'Hello'),"
                   " ('ZOË@CORP.EXAMPLE', 'A2', '2026-04-01 00:00:00', NULL, NULL, NULL)");
        }
        // Opening the reader performs the upgrade and must not throw.
        EXPECT_NO_THROW(MessageStoreReader{store});
        SqliteDb db(store);
        EXPECT_EQ(db.query("PRAGMA user_version").value(0).toInt(), MessageStoreVersion);
        // Rows 1 and 3 belong to this owner however its address is cased.
        EXPECT_EQ(ownerMessageIds(db, "Zoë@Corp.Example"), (std::vector<qint64>{1, 3}));
        // The bare digits match the caller written with a plus, a space and a dash.
        EXPECT_EQ(searchMessageIds(db, {.caller = "5550199"}), std::vector<qint64>{1});
        // Accents are folded, so the unaccented words find the accented sender name.
        EXPECT_EQ(OwnerSearchFields(db, "zoë@corp.example").matching({.anyText = "asa oberg"}), std::vector<qint64>{1});
        // Only row 2 arrives inside the range; row 1 arrives the day before it and row 3 after it.
        EXPECT_EQ(searchMessageIds(db, {.since = QDate(2026, 3, 8), .until = QDate(2026, 3, 31)}), std::vector<qint64>{2});
        // Messages written from now on are found as well: by owner, then arrival.
        MessageStoreWriter(store).addMessage({"", "zoe@corp.example", "", "C1", "", "", QDateTime(QDate(2026, 3, 1), QTime(8, 0)),
                                              "", "5550199", "", false, false, false, false});
        // Row 4 comes first, consistent with owner-then-arrival order: its owner sorts no later
        // than row 1's, and it arrives earlier.
        EXPECT_EQ(searchMessageIds(db, {.caller = "555-0199"}), (std::vector<qint64>{4, 1}));
    }
    TestContext t;
    const QString store = freshStore(t);
    // One above the supported version makes the store newer than the reader knows.
    SqliteDb(store).exec(QStringLiteral("PRAGMA user_version = %1").arg(MessageStoreVersion + 1));
    try {
        MessageStoreReader reader(store);
        // Reached only when the constructor did not throw.
        ADD_FAILURE() << "a store of a newer version was opened";
    } catch (const Failure& failure) {
        // The description must name the newer-version cause; it is printed when the check fails.
        EXPECT_TRUE(failure.description().contains("made by a newer version of Dredgewell"))
            << failure.description().toStdString();
    }
}

TEST(MessageStoreReader, FindsAMessageByItsObjectId)
{
    TestContext t;
    const QString store = freshStore(t);
    // Fields in order: alias, owner address, owner name, object id, sender address, sender name,
    // arrival in UTC, an angle-bracketed id, caller and subject, then the four flags checked
    // below.
    StoredMessage stored{"ann", "ann@corp.example", "Ann Owner", "0000000001AAAA", "bob@corp.example", "Bob",
                         QDateTime(QDate(2026, 3, 29), QTime(3, 0), QTimeZone::utc()), "<m1@corp.example>", "5551234",
                         "First", true, false, true, false};
    {
        // The writer lives in its own block and is gone before the reader opens the store.
        MessageStoreWriter writer(store);
        writer.addUser(stored.ToAlias, stored.ToAddress, stored.ToDisplayName);
        writer.addMessage(stored);
    }
    MessageStoreReader reader(store);
    const std::optional<StoredMessage> found = reader.message("0000000001AAAA");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ToAddress, stored.ToAddress);
    EXPECT_EQ(found->FromDisplayName, stored.FromDisplayName);
    // The UTC arrival time compares equal after the round trip through the store.
    EXPECT_EQ(found->ArrivalTime, stored.ArrivalTime);
    EXPECT_EQ(found->Subject, stored.Subject);
    // Read, PriorityUrgent, SensitivityPrivate and IsSecure come back in the mixed pattern they
    // were stored with.
    EXPECT_EQ(std::tuple(found->Read, found->PriorityUrgent, found->SensitivityPrivate, found->IsSecure),
              std::tuple(true, false, true, false));
    // Only the whole id finds it: a part of it is another message's, or none.
    EXPECT_FALSE(reader.message("0000000001AAA"));
}

namespace {

// Builds a message with the fields the searches read; the alias is the owner address up to '@',
// and the arrival is parsed as ISO date and time without a zone.
StoredMessage message(const char* owner, const char* id, const char* when, const char* caller, const char* fromAddress,
                      const char* fromName, const char* subject)
{
    StoredMessage m;
    m.ToAddress = QString::fromUtf8(owner);
    m.ToAlias = m.ToAddress.section('@', 0, 0);
    m.MessageObjectID = QString::fromUtf8(id);
    m.ArrivalTime = QDateTime::fromString(QString::fromUtf8(when), Qt::ISODate);
    m.CallerANI = QString::fromUtf8(caller);
    m.FromAddress = QString::fromUtf8(fromAddress);
    m.FromDisplayName = QString::fromUtf8(fromName);
    m.Subject = QString::fromUtf8(subject);
    return m;
}

// Three owners; accented and mixed-case senders and subjects; one message on each edge of March; a
// control character in a sender name.
class FindAcrossOwners : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        QStringList problems;
        // The store is recreated in SetUp for every test, so each case sees only these six
        // messages.
        ASSERT_TRUE(StartNewMessageFile(t.ctx, "site.tar", problems)) << problems.join("\n").toStdString();
        store = t.ctx.MessageStoreConnectString;
        MessageStoreWriter writer(store);
        writer.addUser("ann", "ann@corp.example", "Ann");
        writer.addUser("zoe", "zoë@corp.example", "Zoë");
        writer.addUser("bob", "bob@corp.example", "Bob");
        for (const StoredMessage& m : {
                 message("ann@corp.example", "A1-000000001", "2026-02-28T23:59:59", "555-0199", "vm@corp.example", "Voice Mail", "Before March"),
                 message("ann@corp.example", "A2-000000002", "2026-03-01T00:00:00", "+1 (555) 0199", "renee@x.example", "Renée Dupré", "Rückruf bitte"),
                 message("ZOË@corp.example", "Z1-000000003", "2026-03-15T12:00:00", "5550100", "ZOE@X.EXAMPLE", "ZOË", "ÉTÉ plans"),
                 message("bob@corp.example", "B1-000000004", "2026-03-31T23:59:59", "", "bob@corp.example", "Bob", "Re: 50% off_sale"),
                 message("bob@corp.example", "B2-000000005", "2026-04-01T00:00:00", "anonymous", "x@y.example", "X", "After March"),
                 message("bob@corp.example", "B3-000000006", "2026-05-02T10:00:00", "", "eve@x.example", "Eve\x1fMallory", "Fwd"),
             })
            writer.addMessage(m);
        writer.commit();
    }

    QStringList hits(const MessageCriteria& criteria) const
    {
        // Each call opens its own reader on the store path; its rows carry the owner first, with
        // the object id among the columns.
        RecordSet rows = MessageStoreReader(store).foundMessages(criteria);
        QStringList ids;
        for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
            ids << rows.value("Owner").toString() + " " + rows.value("MessageObjectID").toString();
        return ids;
    }

    TestContext t;
    QString store;
};

TEST_F(FindAcrossOwners, ReturnsExactlyTheMatchingMessagesWithTheirOwners)
{
    const struct {
        const char* name;
        MessageCriteria criteria;
        QStringList expected;
    } cases[] = {
        {"caller digits however written", {.caller = "(555) 01-99"},
         {"ann@corp.example A1-000000001", "ann@corp.example A2-000000002"}},
        {"caller text", {.caller = "ANON"}, {"bob@corp.example B2-000000005"}},
        {"sender name without accents", {.from = "renee dupre"}, {"ann@corp.example A2-000000002"}},
        {"sender address in another case", {.from = "zoe@x"}, {"ZOË@corp.example Z1-000000003"}},
        {"subject with accents folded", {.subject = "ete"}, {"ZOË@corp.example Z1-000000003"}},
        {"subject with an umlaut", {.subject = "RUCKRUF"}, {"ann@corp.example A2-000000002"}},
        {"percent and underscore are plain text", {.subject = "50% off_"}, {"bob@corp.example B1-000000004"}},
        {"whole days of March", {.since = QDate(2026, 3, 1), .until = QDate(2026, 3, 31)},
         {"ann@corp.example A2-000000002", "bob@corp.example B1-000000004", "ZOË@corp.example Z1-000000003"}},
        {"criteria together", {.caller = "0199", .since = QDate(2026, 3, 1)}, {"ann@corp.example A2-000000002"}},
        {"a control character is a space", {.from = "eve mallory"}, {"bob@corp.example B3-000000006"}},
        {"and never ends the field it is in", {.subject = "mallory"}, {}},
        {"nothing matches", {.from = "nobody"}, {}},
    };
    // Each case is traced by its name so a failing one can be told apart; an empty expected list
    // means no rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hits(c.criteria), c.expected);
    }
}

TEST_F(FindAcrossOwners, ListsEveryColumnOfMessagesAfterTheOwner)
{
    RecordSet rows = MessageStoreReader(store).foundMessages({.from = "Renée"});
    ASSERT_EQ(rows.recordCount(), 1);
    // Owner plus the fourteen Messages columns; only the first two names and the last are checked.
    ASSERT_EQ(rows.fieldCount(), 15);
    EXPECT_EQ(rows.field(0).name, "Owner");
    EXPECT_EQ(rows.field(1).name, "ToAlias");
    EXPECT_EQ(rows.field(14).name, "IsSecure");
}

TEST_F(FindAcrossOwners, ReadsOwnersAndObjectIdsInArrivalOrder)
{
    const auto ids = [](const std::vector<StoredMessage>& messages) {
        QStringList result;
        for (const StoredMessage& m : messages)
            result << m.MessageObjectID;
        return result;
    };
    MessageStoreReader reader(store);
    // MessageOrder::Arrival sorts the owner's messages by arrival time; the owner is matched
    // without letter case.
    EXPECT_EQ(ids(reader.storedMessagesOf("BOB@corp.example", MessageOrder::Arrival)), (QStringList{"B1-000000004", "B2-000000005", "B3-000000006"}));
    EXPECT_EQ(ids(reader.storedMessagesOf("zoë@corp.example", MessageOrder::Arrival)), QStringList{"Z1-000000003"});
    // The missing id is dropped, and the others come in arrival order rather than the order asked.
    EXPECT_EQ(ids(reader.messagesWithIds({"B2-000000005", "missing-000", "A1-000000001"})),
              (QStringList{"A1-000000001", "B2-000000005"}));
    const std::vector<StoredMessage> one = reader.messagesWithIds({"A2-000000002"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].FromDisplayName, "Renée Dupré");
    EXPECT_EQ(one[0].ArrivalTime, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

// One owner's messages added out of arrival order, one object id stored twice (its second row arrives
// earlier), and a second owner.
class ReadApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        store = freshStore(t);
        MessageStoreWriter writer(store);
        writer.addUser("ann", "ann@corp.example", "Ann");
        writer.addUser("bob", "bob@corp.example", "Bob");
        for (const StoredMessage& m : {
                 // The first id is stored twice: first with a later arrival, then, under an
                 // upper-case owner address, with an earlier one. The second message is the oldest
                 // of all.
                 message("ann@corp.example", "0000000001AAAA", "2026-03-10T10:00:00", "5550101", "a@x.example", "A", "First stored"),
                 message("ann@corp.example", "0000000002BBBB", "2026-03-01T08:00:00", "5550102", "b@x.example", "B", "Oldest"),
                 message("ANN@corp.example", "0000000001AAAA", "2026-03-05T09:00:00", "5550101", "a@x.example", "A", "Stored again"),
                 message("bob@corp.example", "0000000003CCCC", "2026-03-20T12:00:00", "5550103", "c@x.example", "C", "Bob's"),
             })
            writer.addMessage(m);
        writer.markImportComplete(4, 4);
    }

    // The store read through its own file, and through a connection of another database where the
    // store's tables are views of it (as a catalog of many backups reads one of them).
    std::vector<std::pair<const char*, std::shared_ptr<MessageStoreReader>>> readers()
    {
        // The catalog is a separate database file in the application folder that holds none of the
        // store's tables itself.
        const QString catalog = t.appFolder() + "/catalog.db";
        QFile(catalog).open(QIODevice::WriteOnly); // an empty file is an empty database
        auto viewed = std::make_shared<SqliteDb>(catalog);
        // The store is attached under the schema name one; binding the path keeps it out of the
        // SQL text.
        viewed->run("ATTACH DATABASE ? AS one", {store});
        // A view has no rowid of its own, so the Messages view selects the table's rowid as a
        // column of that name for queries that use it.
        viewed->exec("CREATE TEMP VIEW Messages AS SELECT *, rowid AS rowid FROM one.Messages;"
                     "CREATE TEMP VIEW Users AS SELECT * FROM one.Users;"
                     "CREATE TEMP VIEW MessageOwners AS SELECT * FROM one.MessageOwners;"
                     "CREATE TEMP VIEW MessageSearch AS SELECT * FROM one.MessageSearch");
        // Both readers see the same rows; each pair's name goes into SCOPED_TRACE.
        return {{"own file", std::make_shared<MessageStoreReader>(store)},
                {"views of it", std::make_shared<MessageStoreReader>(viewed)}};
    }

    // Every subject in this fixture is different, so comparing subjects checks both which messages
    // come back and their order.
    static QStringList subjects(const std::vector<StoredMessage>& messages)
    {
        QStringList result;
        for (const StoredMessage& m : messages)
            result << m.Subject;
        return result;
    }

    TestContext t;
    QString store;
};

TEST_F(ReadApi, ReadsOwnersAndMessagesInTheNamedOrderThroughAnyConnection)
{
    for (const auto& [name, reader] : readers()) {
        SCOPED_TRACE(name);
        // Two owners and four messages: the id stored twice counts as two messages.
        EXPECT_EQ(reader->owners().recordCount(), 2);
        EXPECT_EQ(reader->ownerCount(), 2);
        EXPECT_EQ(reader->messageCount(), 4);
        // Stored order is the order of adding, and the upper-case owner's row counts as the first
        // owner's.
        EXPECT_EQ(subjects(reader->storedMessagesOf("Ann@Corp.Example", MessageOrder::Stored)),
                  (QStringList{"First stored", "Oldest", "Stored again"}));
        // Arrival order puts the oldest first and the first-stored row, which arrives last, at the
        // end.
        EXPECT_EQ(subjects(reader->storedMessagesOf("Ann@Corp.Example", MessageOrder::Arrival)),
                  (QStringList{"Oldest", "Stored again", "First stored"}));
        // messagesOf returns the same three rows as a record set.
        EXPECT_EQ(reader->messagesOf("ann@corp.example").recordCount(), 3);
        EXPECT_TRUE(reader->storedMessagesOf("nobody@corp.example", MessageOrder::Stored).empty());
        // The newest arrival day of one owner, then of the whole store, which is the second
        // owner's message.
        EXPECT_EQ(reader->newestArrivalDay("ann@corp.example"), QDate(2026, 3, 10));
        EXPECT_EQ(reader->newestArrivalDay(), QDate(2026, 3, 20));
    }
}

TEST_F(ReadApi, AnObjectIdStoredTwiceIsItsFirstStoredRow)
{
    for (const auto& [name, reader] : readers()) {
        SCOPED_TRACE(name);
        // Of the two rows with this id, the first stored one is returned even though the other
        // arrives earlier.
        const std::optional<StoredMessage> one = reader->message("0000000001AAAA");
        ASSERT_TRUE(one);
        EXPECT_EQ(one->Subject, "First stored");
        EXPECT_EQ(one->ArrivalTime, QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        // An unknown id gives an empty optional and is dropped from the list below; the
        // twice-stored id appears once as its first-stored row, placed by that row's later
        // arrival.
        EXPECT_FALSE(reader->message("0000000009ZZZZ"));
        // Each id once, in arrival order.
        EXPECT_EQ(subjects(reader->messagesWithIds({"0000000003CCCC", "0000000001AAAA", "0000000002BBBB", "0000000009ZZZZ"})),
                  (QStringList{"Oldest", "First stored", "Bob's"}));
    }
}

TEST_F(ReadApi, FindsAndReadsListsLazilyThroughAnyConnection)
{
    for (const auto& [name, reader] : readers()) {
        SCOPED_TRACE(name);
        // Rows 3 and 1 both have caller 5550101; row 3 arrives earlier and comes first.
        EXPECT_EQ(reader->foundIds({.caller = "555-0101"}), (std::vector<qint64>{3, 1}));
        // A fragment of the sender address is enough to find the message.
        EXPECT_EQ(reader->foundMessages({.from = "c@x"}).recordCount(), 1);
        QStringList printed;
        // The callback gets each found row as a statement: column 0 is the owner as stored on the
        // message, column 4 the object id.
        reader->eachFoundMessage({.since = QDate(2026, 3, 5)}, [&](const SqliteStatement& row) {
            printed << row.column(0).toString() + " " + row.column(4).toString();
        });
        EXPECT_EQ(printed, (QStringList{"ANN@corp.example 0000000001AAAA", "ann@corp.example 0000000001AAAA",
                                        "bob@corp.example 0000000003CCCC"}));

        // A list holds its ids; fields are read by position when asked for, and filtered by the
        // store's search.
        MessageRows owned = reader->messageRowsOf("ann@corp.example");
        // The list holds the owner's three messages in stored order: position 0 "First stored", 1
        // "Oldest", 2 "Stored again".
        ASSERT_EQ(owned.count(), 3);
        QMap<int, QString> read;
        // Only positions 2 and 0 are read, each with just its Subject; the callback gets the
        // position back along with the values.
        owned.read({2, 0}, {"Subject"}, [&](int position, const QVariantList& values) { read[position] = values[0].toString(); });
        EXPECT_EQ(read, (QMap<int, QString>{{0, "First stored"}, {2, "Stored again"}}));
        // One flag per position, true where that message matches the criteria.
        EXPECT_EQ(owned.matching({.anyText = "oldest"}), (std::vector<bool>{false, true, false}));

        // Only two rows arrive on or after this day: the first-stored row of the twice-stored id
        // and the second owner's message.
        MessageRows found = reader->foundRows({.since = QDate(2026, 3, 6)});
        ASSERT_EQ(found.count(), 2);
        QMap<int, QString> scanned;
        // scan visits every position in the list, unlike read, which takes the positions it is
        // given.
        found.scan({"MessageObjectID"}, [&](int position, const QVariantList& values) { scanned[position] = values[0].toString(); });
        EXPECT_EQ(scanned, (QMap<int, QString>{{0, "0000000001AAAA"}, {1, "0000000003CCCC"}}));
    }
}

} // namespace
