#include "platform/ErrorReport.h"
#include "store/MessageStore.h"
#include "store/MessageStoreReader.h"
#include "store/StoreSchema.h"
#include "store/Transaction.h"

#include "TestContext.h"

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

TEST(Transaction, KeepsWhatItCommitsAndDropsWhatAnExceptionLeaves)
{
    TestContext t;
    QStringList problems;
    ASSERT_TRUE(StartNewMessageFile(t.ctx, "week12.tar", problems));
    const QString store = t.ctx.MessageStoreConnectString;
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
    // Had the failed transaction kept b, this would be 2.
    EXPECT_EQ(MessageStoreReader(store).owners().recordCount(), 1);
}
