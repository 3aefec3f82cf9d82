#pragma once
// SMTP submission of a restored message: the program's one mail session (InitMessageConnection) and
// the voice message built from a WAV file with the server's voice-mail headers
// (SendMessageToServer_Sonara).

#include "platform/AppContext.h"

#include <QDateTime>
#include <QString>

namespace dw {

class MimeMessage;

// The message to send, in the order the restore hands its values over.
struct SonaraMessage {
    QString wavPath;
    QString recipientAddress;
    QString recipientName;
    QString senderAddress; // may be empty
    QString subject;
    bool urgent = false;
    bool read = false;
    bool secure = false;    // not placed in the message
    bool isPrivate = false;
    QString callerNumber;
    QDateTime arrivalTime; // as the grid shows it: wall-clock time in the workstation's zone
    QString messageId;       // not placed in the message
    QString messageObjectId; // not placed in the message
};

// Prepares the mail session (host: the server of the last login; port: setting
// "ApplicationSettings/SMTPPort", 25 by default) and proves the server accepts a connection, which
// stays open for the send. False after a message box that says why. A port above 0 replaces the
// setting's (the command line's --smtp-port).
bool InitMessageConnection(AppContext& ctx, int smtpPort = 0);

// Builds and sends the message. True only when the server accepted it; failures go to the log (a full
// mail store is also shown).
bool SendMessageToServer_Sonara(AppContext& ctx, const SonaraMessage& message);

// Why the message must not be built: its sender or recipient address holds a control character (CR,
// LF, NUL or any other below a blank, or DEL), which would steer the SMTP conversation or add a
// header. Empty when none does.
QString addressProblem(const SonaraMessage& message);

// Builds the message exactly as SendMessageToServer_Sonara submits it (an export writes the same
// text). False when an address holds a control character (addressProblem; nothing is built) or the
// WAV file cannot be attached (mime.lastError() says why).
bool buildSonaraMessage(const SonaraMessage& message, MimeMessage& mime);

// The "Date" header: the arrival time in UTC as "dd Mon yyyy HH:MM:SS.0000 UT".
QString sonaraDateHeader(const QDateTime& arrivalTime);

} // namespace dw
