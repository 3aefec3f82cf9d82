#include "restore/RestoreJob.h"

#include "browse/LocalExtraction.h"
#include "components/MailSession.h"
#include "platform/Processes.h"
#include "restore/SmtpSubmission.h"
#include "store/ArchiveMemberIndex.h"
#include "store/RestoreJournal.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "support/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <set>

namespace dw {

namespace {

// Each join waits at most this long for wavcat (its 5000 ms and the 200 ms pause after it in one).
constexpr int JoinTimeoutMs = 5200;

struct CaseInsensitiveLess {
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};

} // namespace

RestoreJob::RestoreJob(AppContext& ctx, RestoreTarget target, QTimeZone zone)
    : m_ctx(ctx), m_target(std::move(target)), m_zone(std::move(zone))
{
}

RestoreOutcome RestoreJob::restore(const QString& objectId)
{
    const RestoreOutcome outcome = run(objectId, std::nullopt);
    logOutcome(outcome, objectId);
    return outcome;
}

RestoreOutcome RestoreJob::restore(const StoredMessage& message)
{
    const RestoreOutcome outcome = run(message.MessageObjectID, message);
    logOutcome(outcome, message.MessageObjectID);
    return outcome;
}

// One line tells what became of the restore: sent, refused by the server (with its reply) or failed.
void RestoreJob::logOutcome(const RestoreOutcome& outcome, const QString& objectId) const
{
    const QString what = QStringLiteral(": message ") + printable(objectId) + QStringLiteral(" to ") +
                         printable(m_target.smtpAddress);
    if (outcome.sent())
        m_ctx.log->WriteLogLine(QStringLiteral("[restore] sent") + what);
    else if (outcome.replyCode >= 400)
        m_ctx.log->WriteLogLine(QStringLiteral("(error) restore refused") + what +
                                QStringLiteral(" (server reply %1)").arg(outcome.replyCode));
    else
        m_ctx.log->WriteLogLine(QStringLiteral("(error) restore failed") + what);
}

void RestoreJob::note(const QString& text, int step, int steps) const
{
    if (m_progress)
        m_progress(text, step, steps);
}

RestoreOutcome RestoreJob::run(const QString& objectId, std::optional<StoredMessage> stored)
{
    RestoreOutcome outcome;
    note(QStringLiteral("Extracting the message's audio from the backup..."));
    if (!m_memberIndex)
        m_memberIndex = memberIndexOf(m_ctx.MessageStoreConnectString);
    const ExtractionOutcome extracted = extractMessage(m_ctx, objectId, m_memberIndex);
    outcome.parts = extracted.count;
    // A message some of whose files could not be taken out of the backup is not sent cut short.
    if (!extracted.damage.isEmpty()) {
        outcome.result = RestoreOutcome::NotExtracted;
        outcome.detail = extracted.damage;
        return outcome;
    }
    if (extracted.count < 1) {
        outcome.result = RestoreOutcome::NoAudio;
        outcome.detail = QStringLiteral("No WAV files found in the tar file for that message.");
        return outcome;
    }
    if (!stored) {
        try {
            stored = findStoredMessage(m_ctx.MessageStoreConnectString, objectId);
        } catch (const Failure& failure) {
            outcome.detail = failure.description();
        }
    }
    if (!stored) {
        outcome.result = RestoreOutcome::NotInStore;
        if (outcome.detail.isEmpty())
            outcome.detail = QStringLiteral("the message is not in the message store");
        m_ctx.log->WriteLogLine(QStringLiteral("(error) message ") + printable(objectId) +
                                QStringLiteral(" could not be read from the message store: ") + outcome.detail);
        return outcome;
    }

    SonaraMessage message;
    message.wavPath = extracted.count == 1 ? extracted.files.first() : joinParts(extracted.files);
    message.recipientAddress = m_target.smtpAddress;
    message.recipientName = m_target.displayName;
    message.senderAddress = stored->FromAddress;
    message.subject = stored->Subject;
    message.callerNumber = stored->CallerANI;
    // The store keeps the workstation's wall-clock time; a value that is no date is the zero date-time.
    message.arrivalTime = stored->ArrivalTime.isValid()
                              ? QDateTime(stored->ArrivalTime.date(), stored->ArrivalTime.time(), m_zone)
                              : QDateTime(QDate(1899, 12, 30), QTime(0, 0), m_zone);
    message.secure = stored->IsSecure;
    message.urgent = stored->PriorityUrgent;
    message.isPrivate = stored->SensitivityPrivate;
    message.messageId = stored->MessageID;
    message.messageObjectId = objectId;
    // A restored message always arrives as new.
    message.read = false;
    note(QStringLiteral("Sending the message..."));
    const bool sent = SendMessageToServer_Sonara(m_ctx, message);
    if (m_ctx.mailSession) {
        outcome.detail = m_ctx.mailSession->lastReply();
        outcome.replyCode = sent ? 0 : m_ctx.mailSession->lastReplyCode();
    }
    if (!sent) {
        if (outcome.detail.isEmpty() || !outcome.replyCode)
            outcome.detail = QStringLiteral("the server did not accept the message (see the log file)");
        return outcome;
    }
    outcome.result = RestoreOutcome::Sent;
    journal(*stored, outcome.detail);
    return outcome;
}

void RestoreJob::journal(const StoredMessage& message, const QString& reply)
{
    try {
        if (!m_journal)
            m_journal = std::make_unique<RestoreJournal>(RestoreJournal::pathFor(m_ctx));
        m_journal->record({message.MessageObjectID, m_target.objectId, m_target.smtpAddress, m_ctx.remoteServerName,
                           QDateTime::currentDateTimeUtc(), reply});
    } catch (const Failure& failure) {
        // The message went out; only the note of it is missing.
        m_ctx.log->WriteLogLine(QStringLiteral("(warning) restored message ") + printable(message.MessageObjectID) +
                                QStringLiteral(" could not be noted in the restore journal: ") + failure.description());
    }
}

// Joins the parts in sorted order into the compound file, a beep between two parts. A part that
// wavcat does not join in time is left out. Empty when the first part cannot be put in place: the
// compound file of an earlier restore must never go out as this message.
QString RestoreJob::joinParts(const QStringList& files)
{
    const std::multiset<QString, CaseInsensitiveLess> listSorted(files.begin(), files.end());

    const QString compound = m_ctx.folders().compoundMessage();
    if (QFileInfo::exists(compound)) {
        QFile::setPermissions(compound, QFile::permissions(compound) | QFileDevice::WriteOwner);
        QFile::remove(compound);
    }
    if (listSorted.empty() || !QFile::copy(*listSorted.begin(), compound))
        return QString();

    // Each join's output goes to a folder of this process alone.
    QTemporaryDir scratchFolder;
    const QString scratch = scratchFolder.filePath(QStringLiteral("compound2.wav"));
    const QString wavcat = m_ctx.folders().wavcatProgram();
    const QString beep = m_ctx.folders().beepFile();
    const int parts = static_cast<int>(listSorted.size());
    int index = 1;
    for (auto part = std::next(listSorted.begin()); part != listSorted.end(); ++part) {
        ++index;
        note(QStringLiteral("Joining audio part %1 of %2...").arg(index).arg(parts), index - 2, parts - 1);
        if (scratchFolder.isValid())
            m_ctx.processes->runAndWait(wavcat, {compound, beep, *part, scratch}, JoinTimeoutMs);
        if (QFileInfo::exists(scratch)) {
            QFile::remove(compound);
            QFile::rename(scratch, compound);
        }
    }
    return compound;
}

} // namespace dw
