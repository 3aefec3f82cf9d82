#include "restore/BatchRestore.h"

#include "components/ArchiveExtractor.h"
#include "platform/AppFolders.h"
#include "store/ArchiveMemberIndex.h"
#include "restore/QuotaChecks.h"
#include "store/RestoreJournal.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "support/Log.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace dw {

namespace {

// How many failures the report names.
constexpr int ReportedFailures = 5;

MessageAudio extractedAudio(AppContext& ctx, const QString& objectId)
{
    MessageAudio audio;
    QTemporaryDir folder;
    ArchiveExtractor archive;
    archive.setExtractionFolder(folder.path());
    archive.setOption(1);
    archive.setPattern(QLatin1Char('*') + objectId + QLatin1Char('*'));
    // A full scan leaves an index behind, so the next message is found without one.
    archive.setMemberIndex(memberIndexOf(ctx.MessageStoreConnectString));
    if (!folder.isValid() || archive.extract(ctx.BackupTarPath) < 1)
        return audio;
    for (const QFileInfo& file : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
        ++audio.parts;
        audio.bytes += file.size();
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
    return lines.join(QLatin1Char('\n'));
}

QHash<QString, MessageAudio> audioOfMessages(AppContext& ctx, const QStringList& objectIds)
{
    QHash<QString, MessageAudio> audio;
    const std::optional<BackupStamp> stamp = stampOf(ctx.BackupTarPath);
    for (const QString& id : objectIds) {
        std::optional<std::vector<IndexedMember>> members;
        if (stamp && !ctx.MessageStoreConnectString.isEmpty()) {
            try {
                members = ArchiveMemberIndex(ctx.MessageStoreConnectString).membersContaining(*stamp, id);
            } catch (const Failure&) {
                // No usable index: the backup is read instead.
            }
        }
        if (!members) {
            audio.insert(id, extractedAudio(ctx, id));
            continue;
        }
        MessageAudio a;
        for (const IndexedMember& m : *members) {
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

BatchPlan BatchRestore::plan(QList<StoredMessage> messages) const
{
    std::stable_sort(messages.begin(), messages.end(),
                     [](const StoredMessage& a, const StoredMessage& b) { return a.ArrivalTime < b.ArrivalTime; });
    QStringList ids;
    for (const StoredMessage& m : messages)
        ids.append(m.MessageObjectID);
    BatchPlan plan;
    plan.messages = std::move(messages);
    plan.alreadyRestored =
        RestoreJournal(RestoreJournal::pathFor(m_ctx)).restoredTo(m_target.objectId, m_ctx.remoteServerName, ids);
    plan.audio = audioOfMessages(m_ctx, ids);
    return plan;
}

BatchReport BatchRestore::run(const BatchPlan& plan, bool sendAgain, BatchObserver& observer)
{
    BatchReport report;
    const int count = int(plan.messages.size());
    for (int i = 0; i < count; ++i) {
        const StoredMessage& message = plan.messages[i];
        if (observer.cancelRequested()) {
            report.stop = BatchReport::Cancelled;
            break;
        }
        observer.starting(i, count, message);
        BatchMessageResult result{message.MessageObjectID, BatchMessageResult::Failed, QString()};
        if (!sendAgain && plan.alreadyRestored.contains(message.MessageObjectID)) {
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
            result.status = outcome.sent() ? BatchMessageResult::Sent : BatchMessageResult::Failed;
            result.detail = outcome.detail;
            if (outcome.replyCode == 452)
                report.stop = BatchReport::MailStoreFull;
        }
        report.results.append(result);
        if (report.stop != BatchReport::Completed)
            break;
    }
    return report;
}

} // namespace dw
