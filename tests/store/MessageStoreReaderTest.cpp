#include "platform/ErrorReport.h"
#include "store/MessageStore.h"
#include "store/MessageSearch.h"
#include "store/MessageStoreReader.h"
#include "store/StoreSchema.h"
#include "store/Transaction.h"

#include "TestContext.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <tuple>

using namespace dw;
using dw::test::TestContext;

namespace {

QString freshStore(TestContext& t)
{
    QStringList problems;
    EXPECT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    return t.ctx.MessageStoreConnectString;
}

} // namespace

TEST(MessageStoreReader, BringsOlderStoresUpWithTheirMessagesSearchableAndRefusesNewerOnes)
{
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        TestContext t;
        const QString store = freshStore(t);
        {
            // Written as a program before the search table wrote them: straight into the template's tables.
            SqliteDb db(store);
            EXPECT_EQ(db.query("PRAGMA user_version").value(0).toInt(), 1); // the template's version
            db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
            db.run("INSERT INTO Messages (ToAddress, MessageObjectID, ArrivalTime, CallerANI, FromDisplayName, Subject) "
                   "VALUES ('zoë@corp.example', 'A1', '2026-03-07 09:38:50', '+1 555-0199', 'Åsa Öberg', 'Rückruf'),"
                   " ('ann@corp.example', 'B1', '2026-03-08 10:00:00', '5551234', 'Bob', 'Hello'),"
                   " ('ZOË@CORP.EXAMPLE', 'A2', '2026-04-01 00:00:00', NULL, NULL, NULL)");
        }
        EXPECT_NO_THROW(MessageStoreReader{store});
        SqliteDb db(store);
        EXPECT_EQ(db.query("PRAGMA user_version").value(0).toInt(), MessageStoreVersion);
        EXPECT_EQ(ownerMessageIds(db, "Zoë@Corp.Example"), (std::vector<qint64>{1, 3}));
        EXPECT_EQ(searchMessageIds(db, {.caller = "5550199"}), std::vector<qint64>{1});
        EXPECT_EQ(OwnerSearchFields(db, "zoë@corp.example").matching({.anyText = "asa oberg"}), std::vector<qint64>{1});
        EXPECT_EQ(searchMessageIds(db, {.since = QDate(2026, 3, 8), .until = QDate(2026, 3, 31)}), std::vector<qint64>{2});
        // Messages written from now on are found as well: by owner, then arrival.
        MessageStoreWriter(store).addMessage({"", "zoe@corp.example", "", "C1", "", "", QDateTime(QDate(2026, 3, 1), QTime(8, 0)),
                                              "", "5550199", "", false, false, false, false});
        EXPECT_EQ(searchMessageIds(db, {.caller = "555-0199"}), (std::vector<qint64>{4, 1}));
    }
    TestContext t;
    const QString store = freshStore(t);
    SqliteDb(store).exec(QStringLiteral("PRAGMA user_version = %1").arg(MessageStoreVersion + 1));
    try {
        MessageStoreReader reader(store);
        ADD_FAILURE() << "a store of a newer version was opened";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains("made by a newer version of Dredgewell"))
            << failure.description().toStdString();
    }
}

TEST(MessageStoreReader, FindsAMessageByItsObjectId)
{
    TestContext t;
    const QString store = freshStore(t);
    StoredMessage stored{"ann", "ann@corp.example", "Ann Owner", "0000000001AAAA", "bob@corp.example", "Bob",
                         QDateTime(QDate(2026, 3, 29), QTime(3, 0), QTimeZone::utc()), "<m1@corp.example>", "5551234",
                         "First", true, false, true, false};
    {
        MessageStoreWriter writer(store);
        writer.addUser(stored.ToAlias, stored.ToAddress, stored.ToDisplayName);
        writer.addMessage(stored);
    }
    MessageStoreReader reader(store);
    const std::optional<StoredMessage> found = reader.message("0000000001AAAA");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ToAddress, stored.ToAddress);
    EXPECT_EQ(found->FromDisplayName, stored.FromDisplayName);
    EXPECT_EQ(found->ArrivalTime, stored.ArrivalTime);
    EXPECT_EQ(found->Subject, stored.Subject);
    EXPECT_EQ(std::tuple(found->Read, found->PriorityUrgent, found->SensitivityPrivate, found->IsSecure),
              std::tuple(true, false, true, false));
    // Only the whole id finds it: a part of it is another message's, or none.
    EXPECT_FALSE(reader.message("0000000001AAA"));
}

TEST(Transaction, KeepsWhatItCommitsAndDropsWhatAnExceptionLeaves)
{
    TestContext t;
    const QString store = freshStore(t);
    SqliteDb db(store);
    prepareMessageStore(db, store); // as every program that writes it opens it: owners are unique
    {
        Transaction kept(db);
        db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES ('a', 'A', 'a@corp.example')");
        kept.commit();
    }
    try {
        Transaction dropped(db, Transaction::Kind::Immediate);
        db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES ('b', 'B', 'b@corp.example')");
        db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES ('c', 'C', 'A@CORP.EXAMPLE')"); // same owner
        dropped.commit();
    } catch (const Failure&) {
    }
    EXPECT_EQ(MessageStoreReader(store).owners().recordCount(), 1);
}
