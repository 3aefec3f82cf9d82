#pragma once
// The restore of one message of the opened backup into a target mailbox that has already been found
// and checked: the message's audio out of the backup, its parts joined by wavcat (a beep between two
// parts), the submission with the attributes of the message's stored row, and a journal row once the
// server accepted it. No dialogs of its own (the submission still shows a full mail store); the
// caller turns the outcome into what its user sees; the log gets one line of the outcome. The Restore button and the batch restore share it.

#include "store/MessageStore.h"
#include "store/RestoreJournal.h"
#include "platform/AppContext.h"

#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace dw {

class MemberIndex;

// The target subscriber, as the subscriber search hands it back.
struct RestoreTarget {
    QString objectId;
    QString smtpAddress;
    QString displayName;
};

// The target's mailbox on the server.
struct TargetMailbox {
    QString mailDatabase;
    QString mailboxId;
};

struct RestoreOutcome {
    enum Result { Sent, NoAudio, NotExtracted, NotInStore, SendFailed };
    Result result = SendFailed;
    int parts = 0;     // audio files of the message found in the backup
    int replyCode = 0; // the reply that refused a failed send (452: the mail store is full); 0 without one
    QString detail;    // the server's last reply, or why nothing was sent

    bool sent() const { return result == Sent; }
};

class RestoreJob {
public:
    // The long steps as they start: a text, and `step` of `steps` (steps 0 when there is no count).
    using Progress = std::function<void(const QString& text, int step, int steps)>;

    // `zone` is the workstation's zone, in which the stores keep their arrival times.
    RestoreJob(AppContext& ctx, RestoreTarget target, QTimeZone zone = QTimeZone::systemTimeZone());
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The message whose stored row has this object id (looked up once its audio has been found).
    RestoreOutcome restore(const QString& objectId);
    // A message whose stored row the caller has read already.
    RestoreOutcome restore(const StoredMessage& message);

private:
    RestoreOutcome run(const QString& objectId, std::optional<StoredMessage> stored);
    QString joinParts(const QStringList& files);
    void note(const QString& text, int step = 0, int steps = 0) const;
    void journal(const StoredMessage& message, const QString& reply);
    void logOutcome(const RestoreOutcome& outcome, const QString& objectId) const;

    AppContext& m_ctx;
    RestoreTarget m_target;
    QTimeZone m_zone;
    Progress m_progress;
    // Opened at the first message that went out and kept for the job's life: each record then costs
    // one flush to disk, not an open and a checkpoint.
    std::unique_ptr<RestoreJournal> m_journal;
    // The backup's member index, likewise opened once for all the job's messages.
    std::shared_ptr<MemberIndex> m_memberIndex;
};

} // namespace dw
