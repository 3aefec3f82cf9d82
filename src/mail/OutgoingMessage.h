#pragma once
// The outgoing voice message: a stored message as it goes to a mailbox, with the server's voice-mail
// headers and its audio attached as a WAV file. The restore submits it; the export writes the same text.

#include "store/MessageStore.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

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

// The stored message addressed to the recipient, its audio in the WAV file, never marked read. The
// store keeps the arrival as wall-clock time in `zone`; a value that is no date goes out as the zero
// date-time.
SonaraMessage outgoingMessage(const StoredMessage& stored, const QString& recipientAddress,
                              const QString& recipientName, const QString& wavPath, const QTimeZone& zone);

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
