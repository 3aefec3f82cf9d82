/*
 * Turns one message of the backup into one SMTP submission to the target. run extracts the
 * message's files through a member index, refuses a damaged or audio-less message, reads the
 * stored row when the caller gave none, builds the outgoing message, checks its addresses, and
 * picks or joins the WAV attachment. send then claims the message in the journal, submits it, and
 * records or releases the claim. The journal and the member index are opened lazily and kept for
 * the job's life. Each public restore logs exactly one outcome line.
 */
#include "restore/RestoreJob.h"

#include "backup/MessageExtraction.h"
#include "components/MailSession.h"
#include "backup/MessageParts.h"
#include "components/WavJoin.h"
#include "platform/Processes.h"
#include "store/ArchiveMemberIndex.h"
#include "store/MessageStoreReader.h"
#include "store/RestoreJournal.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "support/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>


namespace dw {

namespace {

// Each join waits at most this long for wavcat (its 5000 ms and the 200 ms pause after it in one).
constexpr int JoinTimeoutMs = 5200;

} // namespace

RestoreJob::RestoreJob(AppContext& ctx, RestoreTarget target, QTimeZone zone)
    : m_ctx(ctx), m_target(std::move(target)), m_zone(std::move(zone))
{
}

// Only the id is known here, so run reads the stored row itself, and only after the message's
// audio has been found.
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
    // Sent is tested first. A sent outcome has replyCode 0, so only a real refusal of 400 or more
    // is logged as refused.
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
    // Without a progress callback, notes are dropped.
    if (m_progress)
        m_progress(text, step, steps);
}

RestoreOutcome RestoreJob::run(const QString& objectId, std::optional<StoredMessage> stored)
{
    RestoreOutcome outcome;
    note(QStringLiteral("Extracting the message's audio from the backup..."));
    // Made here only when no index was set; it is then reused for every later message of this job.
    if (!m_memberIndex)
        m_memberIndex = memberIndexOf(m_ctx.MessageStoreConnectString);
    const ExtractionOutcome extracted = extractMessage(m_ctx, objectId, m_memberIndex);
    const MessageParts parts = messageParts(extracted.files);
    if (!parts.skipped.isEmpty())
        m_ctx.log->WriteLogLine(skippedFilesLine(objectId, parts.skipped));
    // Counted before the early returns, so a caller still sees how many audio parts were found.
    outcome.parts = int(parts.audio.size());
    // A message some of whose files could not be taken out of the backup is not sent cut short.
    if (!extracted.damage.isEmpty()) {
        outcome.result = RestoreOutcome::NotExtracted;
        outcome.detail = extracted.damage;
        return outcome;
    }
    if (parts.audio.isEmpty()) {
        outcome.result = RestoreOutcome::NoAudio;
        outcome.detail = noAudioText(objectId);
        m_ctx.log->WriteLogLine(QStringLiteral("(error) ") + outcome.detail);
        return outcome;
    }
    // A Failure from the reader leaves stored empty with its description as the detail. A row that
    // simply is not found keeps the detail empty, so the generic text below is used.
    if (!stored) {
        try {
            stored = MessageStoreReader(m_ctx.MessageStoreConnectString).message(objectId);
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

    SonaraMessage message = outgoingMessage(*stored, m_target.smtpAddress, m_target.displayName, QString(), m_zone);
    // send and the journal entries take the object id from the message, so it is set here.
    message.messageObjectId = objectId;
    QString problem = addressProblem(message);
    if (problem.isEmpty()) {
        // joined starts with the first part, so a single WAV that goes out unchanged still counts
        // as holding its one part.
        QStringList joined{parts.audio.first()};
        // A single WAV part goes out unchanged.
        message.wavPath = parts.audio.size() == 1 && isWavFile(parts.audio.first()) ? parts.audio.first()
                                                                                    : joinParts(parts.audio, joined);
        // An empty wavPath, when the first part could not be put in place, is checked here too.
        // With three parts where the second times out, joined holds parts 1 and 3.
        problem = attachmentProblem(message.wavPath, joined);
    }
    if (!problem.isEmpty()) {
        outcome.result = RestoreOutcome::NotSendable;
        outcome.detail = problem;
        m_ctx.log->WriteLogLine(QStringLiteral("(error) message %1 is not sent: %2").arg(printable(objectId), printable(problem)));
        return outcome;
    }
    return send(message, outcome);
}

// Claims the message in the journal, hands it to the server and notes what became of it.
RestoreOutcome RestoreJob::send(const SonaraMessage& message, RestoreOutcome outcome)
{
    const QString& objectId = message.messageObjectId;
    try {
        openJournal();
        // The claim comes before any data goes out, so another run finds this message in flight.
        // m_sendAgain decides whether an earlier sent or in-flight entry blocks the claim.
        switch (m_journal->claim(journalEntry(objectId), m_sendAgain)) {
        case RestoreJournal::Claim::Claimed:
            break;
        case RestoreJournal::Claim::AlreadySent:
            outcome.result = RestoreOutcome::AlreadySent;
            outcome.detail = QStringLiteral("already restored");
            return outcome;
        case RestoreJournal::Claim::Uncertain:
            outcome.result = RestoreOutcome::Uncertain;
            outcome.detail = QStringLiteral("an earlier run ended while the server was taking it; whether it arrived is "
                                            "not known (send it again to send it anyway)");
            return outcome;
        }
    } catch (const Failure& failure) {
        outcome.result = RestoreOutcome::JournalFailed;
        outcome.detail = QStringLiteral("the restore journal cannot be written, so nothing was sent: ") + failure.description();
        m_ctx.log->WriteLogLine(QStringLiteral("(error) message %1: %2").arg(printable(objectId), outcome.detail));
        return outcome;
    }
    note(QStringLiteral("Sending the message..."));
    const bool sent = SendMessageToServer_Sonara(m_ctx, message);
    if (m_ctx.mailSession) {
        // The last reply is kept even on success, and record stores it in the journal.
        outcome.detail = m_ctx.mailSession->lastReply();
        outcome.replyCode = sent ? 0 : m_ctx.mailSession->lastReplyCode();
    }
    // On success the claim becomes a record; on failure it is released, so the message is not left
    // in flight.
    try {
        if (sent)
            m_journal->record(journalEntry(objectId, outcome.detail));
        else
            m_journal->release(journalEntry(objectId));
    } catch (const Failure& failure) {
        if (sent) {
            // The result stays Sent even when the record fails. unrecorded carries the reason to
            // the caller.
            outcome.unrecorded = failure.description();
            m_ctx.log->WriteLogLine(QStringLiteral("(error) restored message ") + printable(objectId) +
                                    QStringLiteral(" could not be noted in the restore journal: ") + failure.description());
        } else {
            m_ctx.log->WriteLogLine(QStringLiteral("(warning) the journal's claim of message ") + printable(objectId) +
                                    QStringLiteral(", which was not sent, could not be taken back: ") + failure.description());
        }
    }
    if (!sent) {
        // The result stays at its default, SendFailed. A refusal that has a reply code keeps the
        // server's reply as the detail; otherwise the generic text replaces it.
        if (outcome.detail.isEmpty() || !outcome.replyCode)
            outcome.detail = QStringLiteral("the server did not accept the message (see the log file)");
        return outcome;
    }
    outcome.result = RestoreOutcome::Sent;
    return outcome;
}

void RestoreJob::openJournal()
{
    if (m_journal)
        return;
    auto journal = std::make_unique<RestoreJournal>(RestoreJournal::pathFor(m_ctx));
    journal->checkWritable();
    // Assigned only after checkWritable succeeds, so a failed check leaves no journal and the next
    // call tries again.
    m_journal = std::move(journal);
}

JournalEntry RestoreJob::journalEntry(const QString& objectId, const QString& reply) const
{
    // The reply is empty for a claim or a release; only a record carries it.
    return {objectId, m_target.objectId, m_target.smtpAddress, m_ctx.remoteServerName, QDateTime::currentDateTimeUtc(), reply};
}

// Joins the parts in sorted order into the compound file, a beep between two parts. A part that
// wavcat does not join in time is left out (and not in `joined`). A first part that is audio but no
// WAV is written as one. Empty when the first part cannot be put in place: the compound file of an
// earlier restore must never go out as this message.
QString RestoreJob::joinParts(const QStringList& files, QStringList& joined)
{
    const QString compound = m_ctx.folders().compoundMessage();
    if (QFileInfo::exists(compound)) {
        // Write permission is added first so that a read-only leftover can still be removed.
        QFile::setPermissions(compound, QFile::permissions(compound) | QFileDevice::WriteOwner);
        QFile::remove(compound);
    }
    joined.clear();
    if (files.isEmpty())
        return QString();
    // A WAV first part is copied as it is. Any other audio goes through joinWavFiles alone, which
    // writes it out as a WAV.
    if (isWavFile(files.first())) {
        if (!QFile::copy(files.first(), compound))
            return QString();
    } else {
        try {
            joinWavFiles({QFile::encodeName(files.first()).toStdString()}, QFile::encodeName(compound).toStdString());
        } catch (const std::exception& e) {
            m_ctx.log->WriteLogLine(QStringLiteral("(error) ") + QString::fromStdString(e.what()));
            return QString();
        }
    }
    joined.append(files.first());

    // Each join's output goes to a folder of this process alone.
    QTemporaryDir scratchFolder;
    const QString scratch = scratchFolder.filePath(QStringLiteral("compound2.wav"));
    const QString wavcat = m_ctx.folders().wavcatProgram();
    const QString beep = m_ctx.folders().beepFile();
    const int parts = static_cast<int>(files.size());
    // The index is 1-based and starts at the second part. With 3 parts the notes are "2 of 3" at
    // step 0 of 2 and "3 of 3" at step 1 of 2.
    for (int index = 2; index <= parts; ++index) {
        const QString& part = files[index - 1];
        note(QStringLiteral("Joining audio part %1 of %2...").arg(index).arg(parts), index - 2, parts - 1);
        // If the scratch folder could not be made, wavcat is not run and every later part is left
        // out.
        if (scratchFolder.isValid())
            m_ctx.processes->runAndWait(wavcat, {compound, beep, part, scratch}, JoinTimeoutMs);
        // Only a scratch file that wavcat produced replaces the compound. The rename moves it
        // away, so the next part's check sees only its own run.
        if (QFileInfo::exists(scratch)) {
            QFile::remove(compound);
            QFile::rename(scratch, compound);
            joined.append(part);
        }
    }
    // The compound is returned even when some later parts were left out; joined tells which parts
    // it holds.
    return compound;
}

} // namespace dw
