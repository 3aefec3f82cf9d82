// Batch restore: messages of several parts restored over one SMTP session, refusals, full stores,
// cancelling, the journal that keeps a second run from sending twice, and the plan.
#include "BatchRestoreFixture.h"

#include "ReceivedMessage.h"
#include "components/MailSession.h"
#include "components/MemberIndex.h"

#include <sndfile.h>

namespace dw::test {
namespace {

TEST_F(BatchRestoreTest, MessagesOfOneTwoAndThreePartsArriveCompleteInArrivalOrderOverOneSession)
{
    const BatchReport report = runBatch();
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " sent", Three + " sent"}));
    EXPECT_EQ(report.stop, BatchReport::Completed);
    EXPECT_EQ(observer.started, InArrivalOrder);

    const auto mails = server->received();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_EQ(server->connectionCount(), 1);
    const char* subjects[] = {"First", "Second", "Third"};
    const QString beep = ctx().folders().beepFile();
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(subjects[m]);
        EXPECT_EQ(mails[m].rcptTo, QStringList{"jdoe@convox.example"});
        const auto expected = expectedFields({"Normal", "None", "5550100",
                                              QStringLiteral("12 Jan 2026 %1:00:00.0000 UT").arg(10 + m), subjects[m],
                                              "Jane Doe <jdoe@convox.example>", "vm@corp.example"});
        EXPECT_EQ(headerFields(mails[m].data).mid(0, expected.size()), expected);
        std::vector<short> joined;
        for (int p = 0; p <= m; ++p) {
            if (p > 0) {
                const auto b = readSamples(beep);
                joined.insert(joined.end(), b.begin(), b.end());
            }
            const auto s = samplesOf(parts[m][p]);
            joined.insert(joined.end(), s.begin(), s.end());
        }
        EXPECT_EQ(samplesOf(attachmentOf(mails[m].data).bytes), joined);
    }
    EXPECT_EQ(journalled(), InArrivalOrder);
    EXPECT_TRUE(tc.log.captured().contains("[restore] sent: message " + Two + " to jdoe@convox.example"));
}

TEST_F(BatchRestoreTest, ARefusedMessageFailsAloneAndTheRestGoOut)
{
    useServer({{}, QStringLiteral("550 5.7.1 Message rejected"), false}, {QStringLiteral("Subject: Second"), 0});
    const BatchReport report = runBatch();
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " failed", Three + " sent"}));
    EXPECT_EQ(report.results[1].detail, QStringLiteral("550 5.7.1 Message rejected"));
    EXPECT_EQ(server->received().size(), 2);
    EXPECT_EQ(journalled(), (QStringList{One, Three}));
    EXPECT_TRUE(report.text(target).contains("Failed: " + Two + ": 550 5.7.1 Message rejected"));
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
}

TEST_F(BatchRestoreTest, AFullMailStoreOrMailboxStopsTheBatch)
{
    struct Case {
        const char* name;
        SmtpBehaviour server;
        RefusalScope scope;
        bool mailboxFillsUp;
        QStringList statuses;
        BatchReport::Stop stop;
        int boxes;
    } cases[] = {
        {"452", {{}, QStringLiteral("452 4.3.1 Insufficient system storage"), false}, {{}, 1}, false,
         {One + " sent", Two + " failed"}, BatchReport::MailStoreFull, 1},
        {"quota", SmtpBehaviour(), RefusalScope(), true, {One + " sent"}, BatchReport::MailboxFull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(RestoreJournal::pathFor(ctx()));
        tc.dialogs.shown.clear();
        directory.setMailboxSize(target.objectId, 1000, 50000000);
        useServer(c.server, c.scope);
        observer.onStart = [&](int index) {
            if (c.mailboxFillsUp && index == 1)
                directory.setMailboxSize(target.objectId, 50000000, 50000000);
        };
        const BatchReport report = runBatch();
        EXPECT_EQ(statuses(report), c.statuses);
        EXPECT_EQ(report.stop, c.stop);
        EXPECT_EQ(server->received().size(), 1);
        EXPECT_EQ(journalled(), QStringList{One});
        ASSERT_EQ(tc.dialogs.shown.size(), c.boxes);
        if (c.boxes) {
            EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("ERROR - The remote Convox server reports that the mail store is full."));
        }
        EXPECT_TRUE(report.summary(target).contains(" full"));
    }
}

TEST_F(BatchRestoreTest, CancelFinishesTheMessageInFlightAndTheJournalHoldsWhatWasAccepted)
{
    observer.onStart = [this](int index) { observer.cancel = index == 1; };
    const BatchReport report = runBatch();
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " sent"}));
    EXPECT_EQ(report.stop, BatchReport::Cancelled);
    EXPECT_EQ(server->received().size(), 2);
    EXPECT_EQ(journalled(), (QStringList{One, Two}));
}

TEST_F(BatchRestoreTest, ASecondRunSkipsWhatWentOutEvenAfterAReimportAndAgainSendsItOnceMore)
{
    runBatch();
    ASSERT_EQ(cli({"import", backup}).status, 0); // a fresh store from the template
    const BatchReport second = runBatch();
    EXPECT_EQ(statuses(second), (QStringList{One + " skipped", Two + " skipped", Three + " skipped"}));
    EXPECT_EQ(server->received().size(), 3);

    const BatchReport again = runBatch(true);
    EXPECT_EQ(statuses(again), (QStringList{One + " sent", Two + " sent", Three + " sent"}));
    EXPECT_EQ(server->received().size(), 6);
}

TEST_F(BatchRestoreTest, ThePlanCountsPartsBytesAndWhatTheJournalListsForThisTargetAndServer)
{
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({Two, "sub-1", "jdoe@convox.example", "127.0.0.1", QDateTime::currentDateTimeUtc(), "250 OK"});
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({One, "sub-2", "other@convox.example", "127.0.0.1", QDateTime::currentDateTimeUtc(), "250 OK"});
    RestoreJournal(RestoreJournal::pathFor(ctx())).record({Three, "sub-1", "jdoe@convox.example", "other-server", QDateTime::currentDateTimeUtc(), "250 OK"});
    const BatchPlan plan = prepared().plan(MessageStoreReader(ctx().MessageStoreConnectString).storedMessagesOf("ANN@corp.example", MessageOrder::Arrival));
    QStringList ids;
    for (const StoredMessage& m : plan.messages)
        ids.append(m.MessageObjectID);
    EXPECT_EQ(ids, InArrivalOrder);
    EXPECT_EQ(plan.alreadyRestored, QSet<QString>{Two});
    qint64 bytes = 0;
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(plan.audio.value(InArrivalOrder[m]).parts, m + 1);
        for (const QByteArray& part : parts[m])
            bytes += part.size();
    }
    EXPECT_EQ(plan.audioBytes(), bytes);
}

// The index a plan found its messages' files by, asked what it is asked.
class AskedIndex : public MemberIndex {
public:
    explicit AskedIndex(std::shared_ptr<MemberIndex> inner) : m_inner(std::move(inner)) {}
    std::optional<std::vector<IndexedMember>> membersContaining(const BackupStamp& backup, const QString& part) override
    {
        asked.append(part);
        return m_inner->membersContaining(backup, part);
    }
    void replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members) override
    {
        m_inner->replace(backup, members);
    }
    QStringList asked;

private:
    std::shared_ptr<MemberIndex> m_inner;
};

TEST_F(BatchRestoreTest, TheRestoreTakesEachMessagesFilesOutThroughThePlansIndex)
{
    BatchRestore batch = prepared();
    BatchPlan plan = batch.plan(MessageStoreReader(ctx().MessageStoreConnectString).messagesWithIds(InArrivalOrder));
    ASSERT_TRUE(plan.memberIndex);
    auto asked = std::make_shared<AskedIndex>(plan.memberIndex);
    plan.memberIndex = asked;
    const BatchReport report = batch.run(plan, false, observer);
    EXPECT_EQ(statuses(report), (QStringList{One + " sent", Two + " sent", Three + " sent"}));
    EXPECT_EQ(asked->asked, InArrivalOrder);
}

} // namespace
} // namespace dw::test
