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
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace dw {

namespace {

constexpr int DefaultSmtpPort = 25;

bool holdsControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace

QString addressProblem(const SonaraMessage& m)
{
    if (holdsControlCharacter(m.senderAddress))
        return QStringLiteral("the sender address holds a control character");
    if (holdsControlCharacter(m.recipientAddress) || holdsControlCharacter(m.recipientName))
        return QStringLiteral("the target address holds a control character");
    return QString();
}

QString sonaraDateHeader(const QDateTime& arrivalTime)
{
    // English month names whatever the user's locale: the server reads them.
    return QLocale::c().toString(arrivalTime.toUTC(), QStringLiteral("dd MMM yyyy HH:mm:ss")) +
           QStringLiteral(".0000 UT");
}

bool buildSonaraMessage(const SonaraMessage& m, MimeMessage& mime)
{
    if (!addressProblem(m).isEmpty())
        return false;
    // The server's headers first, in their order; the audio part's own headers follow them.
    mime.appendHeader(QStringLiteral("X-VelvoxSonara-Status"), m.read ? QStringLiteral("READ") : QStringLiteral("NEW"));
    mime.appendHeader(QStringLiteral("Importance"), m.urgent ? QStringLiteral("High") : QStringLiteral("Normal"));
    mime.appendHeader(QStringLiteral("Sensitivity"), m.isPrivate ? QStringLiteral("Private") : QStringLiteral("None"));
    mime.appendHeader(QStringLiteral("X-VelvoxSonara-CallerANI"), m.callerNumber);
    mime.appendHeader(QStringLiteral("X-VelvoxSonara-MessageType"), QStringLiteral("Voice"));
    mime.appendHeader(QStringLiteral("Date"), sonaraDateHeader(m.arrivalTime));
    mime.setSubject(m.subject);
    mime.addTo(m.recipientName, m.recipientAddress);
    mime.setSender(m.senderAddress.isEmpty() ? QStringLiteral("sonaraconvox") : m.senderAddress);
    return mime.addWavFile(m.wavPath);
}

bool InitMessageConnection(AppContext& ctx, int smtpPort)
{
    bool result = false;
    runStep(
        [&] {
            if (!ctx.mailSession)
                ctx.mailSession = std::make_shared<MailSession>();
            MailSession& session = *ctx.mailSession;
            // The window stays painted while the server is awaited.
            session.setWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
            session.setHost(ctx.remoteServerName);
            session.setPort(smtpPort > 0 ? smtpPort
                                         : ctx.settings()->value(QStringLiteral("ApplicationSettings/SMTPPort"), DefaultSmtpPort).toInt());
            session.clearSessionLog();
            bool connected = false;
            {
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
    const QByteArray text = mime.toBytes();

    bool sent = false;
    runStep(
        [&] {
            if (!ctx.mailSession)
                throw Failure(91, QStringLiteral("Object variable or With block variable not set"));
            MailSession& session = *ctx.mailSession;
            session.clearSessionLog();
            if (session.send(sender, {m.recipientAddress}, text)) {
                sent = true;
                return;
            }
            const int code = session.lastReplyCode();
            log.WriteLogLine(QStringLiteral("(error) failure sending email message via SMTP for message with subject=") +
                             printable(mime.subject()) + QStringLiteral(" in SendMessageToServer_Sonara."));
            const QString detail = session.sessionLog() + QStringLiteral(" ") + QString::number(code);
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
