#pragma once
// The restore of one message of the opened backup into a target mailbox that has already been found
// and checked: the message's audio parts out of the backup (MessageParts.h), joined by wavcat (a beep
// between two parts) and checked to be a WAV holding them, the submission with the attributes of the
// message's stored row, claimed in the restore journal before its data goes out and noted there once
// the server accepted it. An address holding a control character is never sent. No dialogs of its
// own (the submission still shows a full mail store); the caller turns the outcome into what its user
// sees; the log gets one line of the outcome. The Restore button and the batch restore share it.

#include "store/MessageStore.h"
#include "store/RestoreJournal.h"
#include "platform/AppContext.h"
#include "restore/SmtpSubmission.h"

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
    enum Result {
        Sent,
        NoAudio,
        NotExtracted,
        NotInStore,
        SendFailed,
        NotSendable,   // an address with a control character, or joined audio that is not the parts'
        AlreadySent,   // the journal says it went to this target (a batch that does not send again)
        Uncertain,     // an earlier run ended while it was handed to the server
        JournalFailed, // the journal could not take the claim: nothing was sent
    };
    Result result = SendFailed;
    int parts = 0;     // audio files of the message found in the backup
    int replyCode = 0; // the reply that refused a failed send (452: the mail store is full); 0 without one
    QString detail;    // the server's last reply, or why nothing was sent
    QString unrecorded; // sent, but the journal could not note it: why; empty otherwise

    bool sent() const { return result == Sent; }
};

class RestoreJob {
public:
    // The long steps as they start: a text, and `step` of `steps` (steps 0 when there is no count).
    using Progress = std::function<void(const QString& text, int step, int steps)>;

    // `zone` is the workstation's zone, in which the stores keep their arrival times.
    RestoreJob(AppContext& ctx, RestoreTarget target, QTimeZone zone = QTimeZone::systemTimeZone());
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // False: a message the journal lists as sent to this target, or as in flight, is not sent
    // (AlreadySent, Uncertain). True (the Restore button): every call sends.
    void setSendAgain(bool sendAgain) { m_sendAgain = sendAgain; }
    // The member index the messages' files are found by (a batch's); without one, the store's own.
    void setMemberIndex(std::shared_ptr<MemberIndex> index) { m_memberIndex = std::move(index); }
    // Opens the journal and makes sure it can be written. Throws Failure with the reason.
    void openJournal();

    // The message whose stored row has this object id (looked up once its audio has been found).
    RestoreOutcome restore(const QString& objectId);
    // A message whose stored row the caller has read already.
    RestoreOutcome restore(const StoredMessage& message);

private:
    RestoreOutcome run(const QString& objectId, std::optional<StoredMessage> stored);
    // The file to attach, and the parts it holds (a part wavcat did not join in time is left out).
    QString joinParts(const QStringList& files, QStringList& joined);
    RestoreOutcome send(const SonaraMessage& message, RestoreOutcome outcome);
    JournalEntry journalEntry(const QString& objectId, const QString& reply = QString()) const;
    void note(const QString& text, int step = 0, int steps = 0) const;
    void logOutcome(const RestoreOutcome& outcome, const QString& objectId) const;

    AppContext& m_ctx;
    RestoreTarget m_target;
    QTimeZone m_zone;
    Progress m_progress;
    bool m_sendAgain = true;
    // Opened at the first message that went out and kept for the job's life: each record then costs
    // one flush to disk, not an open and a checkpoint.
    std::unique_ptr<RestoreJournal> m_journal;
    // The backup's member index, likewise opened once for all the job's messages.
    std::shared_ptr<MemberIndex> m_memberIndex;
};

} // namespace dw
