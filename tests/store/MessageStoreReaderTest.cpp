#include "platform/ErrorReport.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"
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

TEST(MessageStoreReader, OpensStoresOfThisVersionAndOlderAndRefusesNewerOnes)
{
    TestContext t;
    const QString store = freshStore(t);
    EXPECT_EQ(SqliteDb(store).query("PRAGMA user_version").value(0).toInt(), 1); // the template's version
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        SqliteDb(store).exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        EXPECT_NO_THROW(MessageStoreReader{store});
    }
    SqliteDb(store).exec("PRAGMA user_version = 2");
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
