/*
 * Connects to the SMTP server and hands restored messages to it through one MailSession kept in
 * the AppContext. InitMessageConnection creates the session on first use, points it at the
 * logged-in server and the chosen port, and proves it with a connection test.
 * SendMessageToServer_Sonara later sends through that same session and logs a failure if none
 * exists yet, so the connection is set up first. Both run their work through runStep, whose
 * failure handler turns a thrown Failure into a numbered report: a box for the connection, a log
 * line for the send.
 */
#include "restore/SmtpSubmission.h"

#include "components/MailSession.h"
#include "components/MimeMessage.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "platform/WaitCursor.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace dw {

namespace {

constexpr int DefaultSmtpPort = 25;

} // namespace

bool InitMessageConnection(AppContext& ctx, int smtpPort)
{
    bool result = false;
    runStep(
        [&] {
            // Created once and kept in the context, so later sends reuse the session this test
            // configured.
            if (!ctx.mailSession)
                ctx.mailSession = std::make_shared<MailSession>();
            MailSession& session = *ctx.mailSession;
            // The window stays painted while the server is awaited.
            session.setWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
            session.setHost(ctx.remoteServerName);
            // Example: a smtpPort of 2525 is used as given; 0 or a negative value falls back to
            // the stored setting, and to 25 when the setting is absent.
            session.setPort(smtpPort > 0 ? smtpPort
                                         : ctx.settings()->value(QStringLiteral("ApplicationSettings/SMTPPort"), DefaultSmtpPort).toInt());
            // Cleared so that the log shown on failure holds only this attempt's exchange.
            session.clearSessionLog();
            bool connected = false;
            {
                // Scoped to the test alone, so the hourglass is gone before any message box opens.
                WaitCursor hourglass;
                connected = session.testConnection();
            }
            if (!connected) {
                ctx.dialogs->message(QStringLiteral("SMTP connection to server failed.  SMTP Session log:\r\n") +
                                     session.sessionLog());
                return;
            }
            result = true;
        },
        [&](const Failure& failure) {
            ctx.dialogs->message(numberedReport(QStringLiteral("(error) attaching to message store via SMTP "), failure,
                                                QStringLiteral("InitMessageConnection"), OwnerKind::Module,
                                                QStringLiteral("modMessages")));
        });
    return result;
}

bool SendMessageToServer_Sonara(AppContext& ctx, const SonaraMessage& m)
{
    Log& log = *ctx.log;
    // Checked before any MIME work, so a missing audio file fails at once; like every failure of
    // this function, it is logged rather than shown.
    if (!QFileInfo(m.wavPath).isFile()) {
        log.WriteLogLine(QStringLiteral("(error) invalid path passed to SendMessageToServer_Sonara:") + m.wavPath);
        return false;
    }
    if (const QString problem = addressProblem(m); !problem.isEmpty()) {
        log.WriteLogLine(QStringLiteral("(error) message not sent by SendMessageToServer_Sonara: ") + problem);
        return false;
    }
    MimeMessage mime;
    if (!buildSonaraMessage(m, mime)) {
        log.WriteLogLine(QStringLiteral(
                             "(error) could not add WAV file attachment to mime object in SendMessagetoServer_Sonara:") +
                         mime.lastError());
        return false;
    }
    const QString sender = mime.sender();
    log.WriteLogLine(QStringLiteral("[debug] sending message - subject=") + printable(mime.subject()) +
                     QStringLiteral(", FROM=") + printable(sender) + QStringLiteral(", TO=") + printable(mime.toAddress(0)));
    // Serialised outside runStep, so only the session work below is covered by its failure
    // handler.
    const QByteArray text = mime.toBytes();

    bool sent = false;
    runStep(
        [&] {
            // Thrown so that a missing session goes through the same numbered log report as any
            // other failure.
            if (!ctx.mailSession)
                throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
            MailSession& session = *ctx.mailSession;
            session.clearSessionLog();
            if (session.send(sender, {m.recipientAddress}, text)) {
                sent = true;
                return;
            }
            // Read right after the failed send and before the session log is cleared, so the code
            // belongs to this attempt.
            const int code = session.lastReplyCode();
            log.WriteLogLine(QStringLiteral("(error) failure sending email message via SMTP for message with subject=") +
                             printable(mime.subject()) + QStringLiteral(" in SendMessageToServer_Sonara."));
            const QString detail = session.sessionLog() + QStringLiteral(" ") + QString::number(code);
            // 452 is the SMTP reply for insufficient storage; only this code opens a box, whose
            // text asks the user to press OK once the store has room.
            if (code == 452) {
                log.WriteLogLine(QStringLiteral("(error) failure returned from IMAP library indicates the mailstore is "
                                                "full or the drop folder has filled=") +
                                 detail);
                ctx.dialogs->message(QStringLiteral(
                    "ERROR - The remote Convox server reports that the mail store is full.  This can mean the "
                    "mailstore users are being imported on is out of space or that the drop folder has filled "
                    "because the system is too busy to process the messages Wexlor is inserting.  Check the "
                    "mailstore for space and if that's not the problem, let the MTA process the drop folder for a "
                    "while and then press OK for Wexlor to continue inserting messages."));
            } else {
                log.WriteLogLine(QStringLiteral("(error) failure returned from IMAP library=") + detail);
            }
            // Cleared so that the next send starts with an empty log; sent stays false, so the
            // function returns false.
            session.clearSessionLog();
        },
        [&](const Failure& failure) {
            log.WriteLogLine(numberedReport(QStringLiteral("(error) "), failure,
                                            QStringLiteral("SendMessageToServer_Sonara"), OwnerKind::Module,
                                            QStringLiteral("modSonaraMessages")));
        });
    return sent;
}

} // namespace dw
