#include "restore/SmtpSubmission.h"

#include "components/GMimeLibrary.h"
#include "components/MailSession.h"
#include "platform/Dialogs.h"
#include "support/ErrorReport.h"
#include "support/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <gmime/gmime.h>

namespace dw {

namespace {

constexpr int DefaultSmtpPort = 25;

template <typename T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref<T>>;
struct GFree {
    void operator()(char* text) const { g_free(text); }
};
struct FormatOptionsFree {
    void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};

struct Header {
    const char* name;
    QString value;
};

// The message as MIME text with CRLF line ends: the headers in order, subject, To, From and the WAV
// as a base64 audio/wav attachment. Empty with `error` set when the file cannot be read.
QByteArray buildVoiceMessage(const QList<Header>& headers, const QString& subject, const QString& recipientName,
                             const QString& recipientAddress, const QString& sender, const QString& wavPath,
                             QString& error)
{
    QFile wav(wavPath);
    if (!wav.open(QIODevice::ReadOnly)) {
        error = wav.errorString();
        return {};
    }
    const QByteArray audio = wav.readAll();
    ensureGMime();
    GPtr<GMimeMessage> message(g_mime_message_new(FALSE));
    for (const Header& header : headers)
        g_mime_object_append_header(GMIME_OBJECT(message.get()), header.name, header.value.toUtf8().constData(), "utf-8");
    g_mime_message_set_subject(message.get(), subject.toUtf8().constData(), "utf-8");
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, recipientName.toUtf8().constData(),
                               recipientAddress.toUtf8().constData());
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, nullptr, sender.toUtf8().constData());

    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(audio.constData(), static_cast<size_t>(audio.size())));
    GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    GPtr<GMimePart> part(g_mime_part_new_with_type("audio", "wav"));
    g_mime_part_set_content(part.get(), content.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_filename(part.get(), QFileInfo(wavPath).fileName().toUtf8().constData());
    GPtr<GMimeMultipart> body(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(body.get(), GMIME_OBJECT(part.get()));
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(body.get()));

    std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> format(g_mime_format_options_new());
    g_mime_format_options_set_newline_format(format.get(), GMIME_NEWLINE_FORMAT_DOS);
    std::unique_ptr<char, GFree> text(g_mime_object_to_string(GMIME_OBJECT(message.get()), format.get()));
    return QByteArray(text.get());
}

} // namespace

QString sonaraDateHeader(const QDateTime& arrivalTime)
{
    // English month names whatever the user's locale: the server reads them.
    return QLocale::c().toString(arrivalTime.toUTC(), QStringLiteral("dd MMM yyyy HH:mm:ss")) +
           QStringLiteral(".0000 UT");
}

bool InitMessageConnection(AppContext& ctx)
{
    bool result = false;
    runStep(
        [&] {
            if (!ctx.mailSession)
                ctx.mailSession = std::make_shared<MailSession>();
            MailSession& session = *ctx.mailSession;
            session.setHost(ctx.remoteServerName);
            session.setPort(ctx.settings()->value(QStringLiteral("ApplicationSettings/SMTPPort"), DefaultSmtpPort).toInt());
            session.clearSessionLog();
            if (!session.testConnection()) {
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
    const QList<Header> headers{
        {"X-VelvoxSonara-Status", m.read ? QStringLiteral("READ") : QStringLiteral("NEW")},
        {"Importance", m.urgent ? QStringLiteral("High") : QStringLiteral("Normal")},
        {"Sensitivity", m.isPrivate ? QStringLiteral("Private") : QStringLiteral("None")},
        {"X-VelvoxSonara-CallerANI", m.callerNumber},
        {"X-VelvoxSonara-MessageType", QStringLiteral("Voice")},
        {"Date", sonaraDateHeader(m.arrivalTime)},
    };
    const QString sender = m.senderAddress.isEmpty() ? QStringLiteral("sonaraconvox") : m.senderAddress;
    QString error;
    const QByteArray text = buildVoiceMessage(headers, m.subject, m.recipientName, m.recipientAddress, sender,
                                              m.wavPath, error);
    if (text.isEmpty()) {
        log.WriteLogLine(QStringLiteral(
                             "(error) could not add WAV file attachment to mime object in SendMessagetoServer_Sonara:") +
                         error);
        return false;
    }
    log.WriteLogLine(QStringLiteral("[debug] sending message - subject=") + m.subject + QStringLiteral(", FROM=") +
                     sender + QStringLiteral(", TO=") + m.recipientAddress);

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
                             m.subject + QStringLiteral(" in SendMessageToServer_Sonara."));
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
