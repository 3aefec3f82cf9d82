/*
 * Plans and runs the restore of a batch of stored messages to one target mailbox. plan orders the
 * messages by arrival and drops repeated object ids. It then asks the restore journal which
 * messages were already restored or left uncertain, and counts each one's audio files through a
 * member index read once for the batch. run hands that plan to the restore job one message at a
 * time: it skips, sends or stops, and collects a BatchReport whose summary and text describe the
 * outcome.
 */
#include "restore/BatchRestore.h"

#include "backup/MessageAudio.h"
#include "backup/MessageExtraction.h"
#include "backup/MessageParts.h"
#include "platform/AppFolders.h"
#include "store/ArchiveMemberIndex.h"
#include "restore/QuotaChecks.h"
#include "store/RestoreJournal.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "support/Log.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace dw {

namespace {

// How many failures the report names.
constexpr int ReportedFailures = 5;

// Any other result, JournalFailed included, counts as Failed.
BatchMessageResult::Status statusOf(RestoreOutcome::Result result)
{
    switch (result) {
    case RestoreOutcome::Sent:
        return BatchMessageResult::Sent;
    case RestoreOutcome::AlreadySent:
        return BatchMessageResult::Skipped;
    case RestoreOutcome::Uncertain:
        return BatchMessageResult::Uncertain;
    default:
        return BatchMessageResult::Failed;
    }
}

// The message's files counted by taking them out into a scratch folder; a full scan leaves an index
// behind, so the next message is found without one.
MessageAudio extractedAudio(AppContext& ctx, const QString& objectId, std::shared_ptr<MemberIndex> index)
{
    MessageAudio audio;
    // The temporary folder and the files extracted into it are removed when folder goes out of
    // scope, so only the counts remain. An unusable folder gives a default MessageAudio.
    QTemporaryDir folder;
    if (!folder.isValid())
        return audio;
    const ExtractedMessage extracted = extractMessageFiles(folder.path(), ctx.BackupTarPath, objectId, std::move(index));
    for (const QString& file : extracted.files) {
        ++audio.parts;
        audio.bytes += QFileInfo(file).size();
    }
    return audio;
}

} // namespace

qint64 BatchPlan::audioBytes() const
{
    qint64 total = 0;
    for (const MessageAudio& a : audio)
        total += a.bytes;
    return total;
}

int BatchReport::count(BatchMessageResult::Status status) const
{
    return int(std::count_if(results.begin(), results.end(), [status](const auto& r) { return r.status == status; }));
}

QString BatchReport::summary(const RestoreTarget& target) const
{
    const int sent = count(BatchMessageResult::Sent);
    QString line = QStringLiteral("Restore to %1 <%2>: %3 sent, %4 skipped (already restored), %5 failed.")
                       .arg(target.displayName, target.smtpAddress)
                       .arg(sent)
                       .arg(count(BatchMessageResult::Skipped))
                       .arg(count(BatchMessageResult::Failed));
    if (const int uncertain = count(BatchMessageResult::Uncertain))
        line.insert(line.size() - 1, QStringLiteral(", %1 uncertain (not sent again)").arg(uncertain));
    switch (stop) {
    case Completed:
        break;
    case Cancelled:
        line += QStringLiteral(" Cancelled after %1 sent.").arg(sent);
        break;
    case MailboxFull:
        line += QStringLiteral(" Stopped: the target mailbox is full after %1 sent.").arg(sent);
        break;
    case MailStoreFull:
        line += QStringLiteral(" Stopped: the server reports that the mail store is full, after %1 sent.").arg(sent);
        break;
    case JournalFailed:
        line += QStringLiteral(" Stopped: %1").arg(journalProblem);
        break;
    }
    return line;
}

QString BatchReport::text(const RestoreTarget& target) const
{
    QStringList lines{summary(target)};
    int named = 0;
    for (const BatchMessageResult& r : results)
        if (r.status == BatchMessageResult::Failed && named++ < ReportedFailures)
            lines.append(QStringLiteral("Failed: %1: %2").arg(r.objectId, r.detail));
    for (const BatchMessageResult& r : results)
        if (r.status == BatchMessageResult::Uncertain)
            lines.append(QStringLiteral("Uncertain: %1: %2").arg(r.objectId, r.detail));
    return lines.join(QLatin1Char('\n'));
}

QHash<QString, MessageAudio> audioOfMessages(AppContext& ctx, const QStringList& objectIds,
                                             std::shared_ptr<MemberIndex> index)
{
    QHash<QString, MessageAudio> audio;
    // Without a backup stamp the index is never asked, and every message is counted by extraction.
    const std::optional<BackupStamp> stamp = stampOf(ctx.BackupTarPath);
    if (!index)
        index = withBatchIndex(backupAudioSource(ctx), objectIds).memberIndex;
    for (const QString& id : objectIds) {
        std::optional<std::vector<IndexedMember>> members;
        if (index && stamp) {
            try {
                members = index->membersContaining(*stamp, id);
            } catch (const Failure&) {
                // No usable index: the backup is read instead.
            }
        }
        // No index, no stamp or a failed lookup all lead here. The files are then counted by
        // taking them out of the backup, through the batch index when there is one, else through
        // the message store's index.
        if (!members) {
            audio.insert(id, extractedAudio(ctx, id, index ? index : memberIndexOf(ctx.MessageStoreConnectString)));
            continue;
        }
        MessageAudio a;
        for (const IndexedMember& m : *members) {
            // Only the members that isMessageMember accepts for this id add to its parts and
            // bytes.
            if (!isMessageMember(m.name, id))
                continue;
            ++a.parts;
            a.bytes += m.size;
        }
        audio.insert(id, a);
    }
    return audio;
}

BatchRestore::BatchRestore(AppContext& ctx, RestoreTarget target, TargetMailbox mailbox, QTimeZone zone)
    : m_ctx(ctx), m_target(target), m_mailbox(std::move(mailbox)), m_job(ctx, target, std::move(zone))
{
}

BatchPlan BatchRestore::plan(std::vector<StoredMessage> messages) const
{
    // The sort is stable, so messages with equal arrival times keep their input order. The copy of
    // a repeated id kept below is therefore the earliest one.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const StoredMessage& a, const StoredMessage& b) { return a.ArrivalTime < b.ArrivalTime; });
    BatchPlan plan;
    QStringList ids;
    // A backup may hold one object id twice: it is one message on the server, sent once.
    for (const StoredMessage& m : messages)
        if (!ids.contains(m.MessageObjectID)) {
            ids.append(m.MessageObjectID);
            plan.messages.append(m);
        }
    RestoreJournal journal(RestoreJournal::pathFor(m_ctx));
    // Both journal lookups ask only about this target mailbox on this server.
    plan.alreadyRestored = journal.restoredTo(m_target.objectId, m_ctx.remoteServerName, ids);
    plan.uncertain = journal.uncertainFor(m_target.objectId, m_ctx.remoteServerName, ids);
    // The store's member index is read once for the whole batch and sorted to its messages: the plan
    // counts each message's files by it and the restore takes them out through it.
    plan.memberIndex = withBatchIndex(backupAudioSource(m_ctx), ids).memberIndex;
    // The index is passed on so audioOfMessages does not build it again. Only when it is null does
    // audioOfMessages call withBatchIndex once more.
    plan.audio = audioOfMessages(m_ctx, ids, plan.memberIndex);
    return plan;
}

BatchReport BatchRestore::run(const BatchPlan& plan, bool sendAgain, BatchObserver& observer)
{
    BatchReport report;
    m_job.setSendAgain(sendAgain);
    if (plan.memberIndex)
        m_job.setMemberIndex(plan.memberIndex);
    try {
        // The journal is opened before anything is sent. If it cannot be opened, the batch stops
        // with no results and nothing sent.
        m_job.openJournal();
    } catch (const Failure& failure) {
        report.stop = BatchReport::JournalFailed;
        report.journalProblem = QStringLiteral("the restore journal %1 cannot be written, so nothing was sent: %2")
                                    .arg(RestoreJournal::pathFor(m_ctx), failure.description());
        m_ctx.log->WriteLogLine(QStringLiteral("(error) Batch restore stopped: ") + report.journalProblem);
        return report;
    }
    const int count = int(plan.messages.size());
    for (int i = 0; i < count; ++i) {
        const StoredMessage& message = plan.messages[i];
        // Cancellation is checked before each message, so the results hold only the messages
        // handled before it.
        if (observer.cancelRequested()) {
            report.stop = BatchReport::Cancelled;
            break;
        }
        observer.starting(i, count, message);
        BatchMessageResult result{message.MessageObjectID, BatchMessageResult::Failed, QString()};
        // Uncertain is checked before already restored, so a message in both sets is reported as
        // Uncertain. With sendAgain both checks are skipped and the message goes to the quota
        // check and the send.
        if (!sendAgain && plan.uncertain.contains(message.MessageObjectID)) {
            result.status = BatchMessageResult::Uncertain;
            result.detail = QStringLiteral("an earlier run ended while the server was taking it; whether it arrived is not "
                                           "known (send it again to send it anyway)");
            m_ctx.log->WriteLogLine(QStringLiteral("(warning) skipped, uncertain whether an earlier run sent it: message ") +
                                    printable(message.MessageObjectID) + QStringLiteral(" to ") +
                                    printable(m_target.smtpAddress));
        } else if (!sendAgain && plan.alreadyRestored.contains(message.MessageObjectID)) {
            result.status = BatchMessageResult::Skipped;
            result.detail = QStringLiteral("already restored");
            m_ctx.log->WriteLogLine(QStringLiteral("[restore] skipped, already restored: message ") +
                                    printable(message.MessageObjectID) + QStringLiteral(" to ") +
                                    printable(m_target.smtpAddress));
        } else if (bIsMailboxOverReceiveQuota(m_ctx, m_mailbox.mailboxId, m_mailbox.mailDatabase)) {
            report.stop = BatchReport::MailboxFull;
            m_ctx.log->WriteLogLine(QStringLiteral("(error) Batch restore stopped: the mailbox of %1 is full")
                                        .arg(printable(m_target.smtpAddress)));
            break;
        } else {
            const RestoreOutcome outcome = m_job.restore(message);
            result.status = statusOf(outcome.result);
            result.detail = outcome.detail;
            // SMTP reply 452 (insufficient storage) stops the batch after this message; its result
            // is still recorded.
            if (outcome.replyCode == 452)
                report.stop = BatchReport::MailStoreFull;
            // The journal checks come after the 452 case and replace its stop reason. A message
            // that was sent but not noted in the journal also stops the batch, and its id goes
            // into the journal problem.
            if (outcome.result == RestoreOutcome::JournalFailed) {
                report.stop = BatchReport::JournalFailed;
                report.journalProblem = outcome.detail;
            } else if (!outcome.unrecorded.isEmpty()) {
                report.stop = BatchReport::JournalFailed;
                report.journalProblem = QStringLiteral("message %1 was sent, but the restore journal could not note it (%2)")
                                            .arg(message.MessageObjectID, outcome.unrecorded);
            }
        }
        report.results.append(result);
        // Any stop reason set while handling this message ends the loop after its result is
        // recorded.
        if (report.stop != BatchReport::Completed)
            break;
    }
    return report;
}

} // namespace dw
