/*
 * Checks the store queries findMessageRows, messagesOfOwner and messagesByObjectId, and
 * MessageMatcher, against a fresh store. The fixture creates the store through
 * StartNewMessageFile, adds three users and six messages through one MessageStoreWriter, and
 * commits once. Each test then queries the store by its path. The search cases show text folded
 * for case and accents, callers compared by digits, percent and underscore taken literally, date
 * ranges covering whole days, and rows returned with the owner address as stored on the message.
 */
#include "store/MessageQueries.h"

#include "platform/RecordSet.h"

#include "TestContext.h"

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// Builds a message with only the fields the searches read; the alias is the part of the owner
// address before '@', and the arrival is parsed as ISO text without a zone.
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
        // Stops the test and prints the collected problems when no store could be started.
        ASSERT_TRUE(StartNewMessageFile(t.ctx, "site.tar", problems)) << problems.join("\n").toStdString();
        store = t.ctx.MessageStoreConnectString;
        MessageStoreWriter writer(store);
        writer.addUser("ann", "ann@corp.example", "Ann");
        writer.addUser("zoe", "zoë@corp.example", "Zoë");
        writer.addUser("bob", "bob@corp.example", "Bob");
        for (const StoredMessage& m : {
                 // The third message's owner differs from its user's address only in letter case,
                 // and the last sender name holds the \x1f control character between its two
                 // words.
                 message("ann@corp.example", "A1-000000001", "2026-02-28T23:59:59", "555-0199", "vm@corp.example", "Voice Mail", "Before March"),
                 message("ann@corp.example", "A2-000000002", "2026-03-01T00:00:00", "+1 (555) 0199", "renee@x.example", "Renée Dupré", "Rückruf bitte"),
                 message("ZOË@corp.example", "Z1-000000003", "2026-03-15T12:00:00", "5550100", "ZOE@X.EXAMPLE", "ZOË", "ÉTÉ plans"),
                 message("bob@corp.example", "B1-000000004", "2026-03-31T23:59:59", "", "bob@corp.example", "Bob", "Re: 50% off_sale"),
                 message("bob@corp.example", "B2-000000005", "2026-04-01T00:00:00", "anonymous", "x@y.example", "X", "After March"),
                 message("bob@corp.example", "B3-000000006", "2026-05-02T10:00:00", "", "eve@x.example", "Eve\x1fMallory", "Fwd"),
             })
            writer.addMessage(m);
        // One commit after all the additions; the queries read the store only after it.
        writer.commit();
    }

    QStringList hits(const MessageCriteria& criteria) const
    {
        RecordSet rows = findMessageRows(store, criteria);
        QStringList ids;
        // moveFirst reports whether there is any row, and eof ends the walk after the last one.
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
    // "(555) 01-99" reduces to the digits 5550199, found in both of the first owner's callers
    // however they are punctuated. The March range keeps the month's first and last seconds and
    // drops the seconds either side. Its expected order puts the upper-case owner after the other
    // two, so it is not plain byte order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hits(c.criteria), c.expected);
    }
}

TEST_F(FindAcrossOwners, ListsEveryColumnOfMessagesAfterTheOwner)
{
    RecordSet rows = findMessageRows(store, {.from = "Renée"});
    ASSERT_EQ(rows.recordCount(), 1);
    // Owner first, then the Messages columns from ToAlias to IsSecure, fifteen in all.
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
    // The owner is matched without letter case, and the accented lower-case address finds the
    // message stored under its upper-case form.
    EXPECT_EQ(ids(messagesOfOwner(store, "BOB@corp.example")), (QStringList{"B1-000000004", "B2-000000005", "B3-000000006"}));
    EXPECT_EQ(ids(messagesOfOwner(store, "zoë@corp.example")), QStringList{"Z1-000000003"});
    // The missing id is dropped and the rest come in arrival order, not in the order asked.
    EXPECT_EQ(ids(messagesByObjectId(store, {"B2-000000005", "missing-000", "A1-000000001"})),
              (QStringList{"A1-000000001", "B2-000000005"}));
    const std::vector<StoredMessage> one = messagesByObjectId(store, {"A2-000000002"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].FromDisplayName, "Renée Dupré");
    // The arrival comes back as the same local date and time it was stored with.
    EXPECT_EQ(one[0].ArrivalTime, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

TEST(MessageMatcher, FoldsCaseAndAccentsAndReadsPhoneNumbersAsDigits)
{
    const struct {
        const char* name;
        MessageCriteria criteria;
        bool matches;
    } cases[] = {
        {"empty criteria", {}, true},
        {"any text finds the caller", {.anyText = "555 0199"}, true},
        {"any text finds the sender name", {.anyText = "ÅSA"}, true},
        {"any text finds the subject", {.anyText = "MEETING"}, true},
        {"letters and digits are not a phone number", {.anyText = "bob2"}, false},
        {"day before the range", {.since = QDate(2026, 3, 8)}, false},
        {"the arrival day itself is inside", {.since = QDate(2026, 3, 7), .until = QDate(2026, 3, 7)}, true},
        {"day after the range", {.until = QDate(2026, 3, 6)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the criteria vary; the message fields are the same for every case.
        EXPECT_EQ(MessageMatcher(c.criteria).matches("+1 555-0199", "asa@x.example", "Åsa Öberg", "Meeting moved",
                                                     "2026-03-07 09:38:50"),
                  c.matches);
    }
}

} // namespace
