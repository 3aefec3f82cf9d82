#pragma once
// Restoring many messages of the opened backup into one target mailbox: the caller has logged in,
// tested the SMTP connection, chosen the target and found its mailbox once; the batch then checks the
// quota and restores message after message (RestoreJob) over the one mail session, skipping what the
// restore journal says already went to that target, and ends with one report. The journal is the
// truth: a batch whose journal cannot be written sends nothing, each message is claimed in it just
// before it goes out (another run may have sent it meanwhile), a message an earlier run left in
// flight is uncertain and not sent again unless asked, and a message whose acceptance cannot be noted
// stops the batch. No dialogs of its own (the submission still shows a full mail store); progress and
// Cancel go through an observer.

#include "store/MessageStore.h"
#include "restore/RestoreJob.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace dw {

// Where the target's messages are filed, as GetQuotasForUsersMailbox finds it.
// The audio of one message in the backup.
struct MessageAudio {
    int parts = 0;
    qint64 bytes = 0;
};

// What a batch would do, for the confirmation (or a dry run).
struct BatchPlan {
    QList<StoredMessage> messages;        // in arrival order, each object id once
    QSet<QString> alreadyRestored;        // object ids the journal lists for this target and server
    QSet<QString> uncertain;              // object ids an earlier run left in flight to this target
    QHash<QString, MessageAudio> audio;   // by object id
    std::shared_ptr<MemberIndex> memberIndex; // the messages' files, found once for the plan and the restore
    qint64 audioBytes() const;
};

struct BatchMessageResult {
    enum Status { Sent, Skipped, Failed, Uncertain };
    QString objectId;
    Status status = Failed;
    QString detail;
};

struct BatchReport {
    enum Stop { Completed, Cancelled, MailboxFull, MailStoreFull, JournalFailed };
    QList<BatchMessageResult> results; // the messages that were dealt with, in order
    Stop stop = Completed;
    QString journalProblem; // JournalFailed: why, naming the message when one had been sent
    int count(BatchMessageResult::Status status) const;
    // One line: sent, skipped (already restored), failed, uncertain (when any), and why the batch
    // stopped if it did.
    QString summary(const RestoreTarget& target) const;
    // The summary, the first reasons of failure and the uncertain messages, one a line.
    QString text(const RestoreTarget& target) const;
};

class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    // Message `index` (0-based) of `count` is next.
    virtual void starting(int index, int count, const StoredMessage& message) = 0;
    // Asked before each message: true stops the batch there (the message in flight was finished).
    virtual bool cancelRequested() = 0;
};

class BatchRestore {
public:
    BatchRestore(AppContext& ctx, RestoreTarget target, TargetMailbox mailbox,
                 QTimeZone zone = QTimeZone::systemTimeZone());
    void setProgress(RestoreJob::Progress progress) { m_job.setProgress(std::move(progress)); }

    // The messages in arrival order with what the journal and the backup say about them.
    BatchPlan plan(std::vector<StoredMessage> messages) const;
    // Restores the plan's messages; those already restored or uncertain only when sendAgain.
    BatchReport run(const BatchPlan& plan, bool sendAgain, BatchObserver& observer);

private:
    AppContext& m_ctx;
    RestoreTarget m_target;
    TargetMailbox m_mailbox;
    RestoreJob m_job;
};

// The audio parts and bytes of each message in the backup (through the member index where it is
// valid, else by extracting into a scratch folder). Without an index, one is read for these messages.
QHash<QString, MessageAudio> audioOfMessages(AppContext& ctx, const QStringList& objectIds,
                                             std::shared_ptr<MemberIndex> index = nullptr);

} // namespace dw
