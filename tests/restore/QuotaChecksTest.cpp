/*
 * Runs the restore's two directory lookups against a fake connection: the subscriber's mailbox and
 * mail database, and the mailbox's receive quota. Each test checks three things the fake and the
 * log capture: the exact statement sent, the values bound to it, and the lines logged. The quota
 * check answers true, meaning full, whenever it cannot get a reliable answer. The mailbox lookup
 * leaves its outputs empty when it fails.
 */
#include "restore/QuotaChecks.h"

#include "FakeDirectoryConnection.h"
#include "TestContext.h"

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// The subscriber id goes in as a bound parameter, and the expected text must match character for
// character, spacing and mixed letter case included.
const QString MailboxStatement = QStringLiteral(
    "Select vw_Subscriber.ObjectID, vw_Mailbox.MailboxID, vw_Mailbox.MailboxStoreObjectId , "
    "vw_mailboxstoremap.maildatabase from vw_Subscriber, vw_Mailbox, vw_MailboxStoreMap WHERE "
    "vw_Mailbox.UserObjectID=vw_Subscriber.OBjectId AND "
    "vw_MailboxStoreMap.objectId=vw_mailbox.mailboxstoreobjectid AND vw_Subscriber.objectid=?");
// The mail database name is spliced in before the colon as part of the table name, while the
// mailbox id is bound.
const QString QuotaStatement = QStringLiteral("SELECT bytesize, receive FROM mdb_01:vw_mailbox WHERE MailboxObjectID=?");
const QString NoRecord = QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.");
const QString QuotaError = QStringLiteral("(error) in bIsMailboxOverReceiveQuota on modSonaraMessages:");
const QString LookupError = QStringLiteral("(error) in GetQuotasForUsersMailbox on modSonaraMessages:");
const QString FullLine = QStringLiteral("    **Mailbox receive limit check indicates mailbox is full.  Current size in bytes=");

class QuotaChecks : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so fake already exists when it is
    // installed as the directory connection; the looping tests replace it for each case.
    QuotaChecks() { tc.ctx.cnRemoteDB = fake; }
    TestContext tc{false};
    std::shared_ptr<FakeDirectoryConnection> fake = std::make_shared<FakeDirectoryConnection>();
};

struct QuotaCase {
    const char* name;
    QList<QVariantList> rows; // bytesize, receive
    bool full;
    QStringList lines;        // log lines after the statement's "[debug]" line
};

} // namespace

TEST_F(QuotaChecks, ComparesSizeWithReceiveLimit)
{
    // Traced rules: a mailbox is full when its size is at least the limit, so 1000 of 1000 is full
    // and 999 is not. A limit of -1 is replaced by the ceiling 2147483000, so one byte under it is
    // not full. A null limit, or a size too big for 32 bits, is logged and read as 0. Text with a
    // trailing space still parses. With no row, two errors are logged and both values stay 0, and
    // 0 against 0 counts as full.
    const QList<QuotaCase> cases = {
        {"at the limit", {{1000, 1000}}, true,
         {"[debug] mailbox size check.  Current Bytes=1000, rec limit=1000", FullLine + "1000, recieve limit in bytes=1000"}},
        {"below the limit", {{999, 1000}}, false, {"[debug] mailbox size check.  Current Bytes=999, rec limit=1000"}},
        {"unlimited, just below the ceiling", {{2147482999, -1}}, false,
         {"[debug] mailbox size check.  Current Bytes=2147482999, rec limit=-1"}},
        {"unlimited, at the ceiling", {{2147483000, -1}}, true,
         {"[debug] mailbox size check.  Current Bytes=2147483000, rec limit=-1",
          FullLine + "2147483000, recieve limit set to unlimited (2,147,483,000 bytes max)"}},
        {"limit zero, empty mailbox", {{0, 0}}, true,
         {"[debug] mailbox size check.  Current Bytes=0, rec limit=0", FullLine + "0, recieve limit in bytes=0"}},
        {"null limit reads as 0", {{5, QVariant()}}, true,
         {QuotaError + "Invalid use of Null", "[debug] mailbox size check.  Current Bytes=5, rec limit=0",
          FullLine + "5, recieve limit in bytes=0"}},
        {"size beyond 32 bits reads as 0", {{qlonglong(3000000000LL), 1000}}, false,
         {QuotaError + "Overflow", "[debug] mailbox size check.  Current Bytes=0, rec limit=1000"}},
        {"numbers delivered as text", {{"1500 ", "2000"}}, false,
         {"[debug] mailbox size check.  Current Bytes=1500, rec limit=2000"}},
        {"no mailbox row", {}, true,
         {QuotaError + NoRecord, QuotaError + NoRecord, "[debug] mailbox size check.  Current Bytes=0, rec limit=0",
          FullLine + "0, recieve limit in bytes=0"}},
    };
    for (const QuotaCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection for each case keeps sent holding only this case's statement.
        auto connection = std::make_shared<FakeDirectoryConnection>();
        connection->answer("bytesize", {"bytesize", "receive"}, c.rows, AdoType::Integer);
        tc.ctx.cnRemoteDB = connection;
        tc.log.clearCaptured();

        // The quote inside the id shows that it travels as a bound value and is not written into
        // the statement.
        EXPECT_EQ(bIsMailboxOverReceiveQuota(tc.ctx, "mbx'1", "mdb_01"), c.full);

        ASSERT_EQ(connection->sent.size(), 1);
        EXPECT_EQ(connection->sent[0].statement, QuotaStatement);
        EXPECT_EQ(connection->sent[0].params, QVariantList{"mbx'1"});
        // The debug line names the bound value too.
        EXPECT_EQ(tc.log.captured(),
                  QStringList{"[debug] recordset open command=" + QuotaStatement + " values='mbx'1'"} + c.lines);
    }
}

TEST_F(QuotaChecks, AFailedQueryCountsAsFull)
{
    // A driver error is logged with its code and text, and the mailbox then counts as full.
    fake->fail("bytesize", -206, "The specified table (vw_mailbox) is not in the database.");
    EXPECT_TRUE(bIsMailboxOverReceiveQuota(tc.ctx, "mbx1", "mdb_01"));
    EXPECT_EQ(tc.log.captured().last(), QuotaError + "-206:The specified table (vw_mailbox) is not in the database.");
}

TEST_F(QuotaChecks, AMailDatabaseNameThatIsNoPlainIdentifierIsNeverSent)
{
    fake->answer("bytesize", {"bytesize", "receive"}, {{1, 1000}});
    // Each name is refused before any statement is built: the empty name, a name with a space,
    // semicolon or colon, and one with bytes beyond a plain identifier. Each gives one error line
    // and an answer of full, and nothing is sent.
    for (const QString name : {"", "mdb 01", "mdb;drop table x", "other:vw_mailbox --", "mdb\xC3\xA9"}) {
        SCOPED_TRACE(name.toStdString());
        tc.log.clearCaptured();
        EXPECT_TRUE(bIsMailboxOverReceiveQuota(tc.ctx, "mbx1", name));
        ASSERT_EQ(tc.log.captured().size(), 1);
        EXPECT_TRUE(tc.log.captured()[0].startsWith(QuotaError)) << tc.log.captured()[0].toStdString();
    }
    EXPECT_TRUE(fake->sent.isEmpty());
}

// Two rows match, but only the first supplies the outputs, and the stale values are overwritten.
TEST_F(QuotaChecks, FindsMailboxAndMailDatabaseWithTheIdBound)
{
    fake->answer("vw_MailboxStoreMap", {"objectid", "mailboxid", "mailboxstoreobjectid", "maildatabase"},
                 {{"sub'1", "mbx-7", "store-2", "mdb_01"}, {"sub'1", "mbx-8", "store-3", "mdb_02"}});
    QString database = "stale";
    QString mailbox = "stale";
    GetQuotasForUsersMailbox(tc.ctx, "sub'1", database, mailbox);

    EXPECT_EQ(database, "mdb_01");
    EXPECT_EQ(mailbox, "mbx-7");
    ASSERT_EQ(fake->sent.size(), 1);
    EXPECT_EQ(fake->sent[0].statement, MailboxStatement);
    EXPECT_EQ(fake->sent[0].params, QVariantList{"sub'1"});
    EXPECT_EQ(tc.log.captured(),
              QStringList({"[debug] recordset open command=" + MailboxStatement + " values='sub'1'",
                           "[debug] mailbox Id fetch.  SubscriberObjectId=sub'1, MailstoreName=mdb_01, MailboxId=mbx-7"}));
}

TEST_F(QuotaChecks, MissingOrNullMailboxValuesLeaveTheOutputsEmpty)
{
    struct Case {
        const char* name;
        QList<QVariantList> rows;
        QString database, mailbox;
        QStringList lines;
    };
    // mid(1) drops the recordset open line. A null mail database logs one error and leaves the
    // name empty, while the mailbox id it read is kept.
    const QList<Case> cases = {
        {"no mailbox row", {}, "", "",
         {LookupError + NoRecord, LookupError + NoRecord,
          "[debug] mailbox Id fetch.  SubscriberObjectId=sub1, MailstoreName=, MailboxId="}},
        {"no mail database", {{"mbx-7", QVariant()}}, "", "mbx-7",
         {LookupError + "Invalid use of Null",
          "[debug] mailbox Id fetch.  SubscriberObjectId=sub1, MailstoreName=, MailboxId=mbx-7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = std::make_shared<FakeDirectoryConnection>();
        connection->answer("vw_MailboxStoreMap", {"MailboxID", "MailDatabase"}, c.rows);
        tc.ctx.cnRemoteDB = connection;
        tc.log.clearCaptured();
        QString database = "stale";
        QString mailbox = "stale";
        GetQuotasForUsersMailbox(tc.ctx, "sub1", database, mailbox);
        EXPECT_EQ(database, c.database);
        EXPECT_EQ(mailbox, c.mailbox);
        EXPECT_EQ(tc.log.captured().mid(1), c.lines);
    }
}

TEST_F(QuotaChecks, AFailedMailboxLookupIsLoggedWithTheDriverError)
{
    // A closed connection makes the query fail with the driver's error 3709, and the outputs are
    // cleared rather than left stale.
    fake->open = false;
    QString database = "stale";
    QString mailbox = "stale";
    GetQuotasForUsersMailbox(tc.ctx, "sub1", database, mailbox);
    EXPECT_TRUE(database.isEmpty());
    EXPECT_TRUE(mailbox.isEmpty());
    EXPECT_EQ(tc.log.captured().last(),
              "(error) could not resolve Maildatabase name from MailstoreMap for this subscriber - skipping any mail "
              "database count output: 3709:The connection cannot be used to perform this operation. It is either "
              "closed or invalid in this context.");
}
