/*
 * Turns stored voice messages into outgoing mail. outgoingMessage copies a stored message's fields
 * into a SonaraMessage, and buildSonaraMessage writes them as headers in a fixed order into a
 * MimeMessage and attaches the WAV file. buildSonaraMessage calls addressProblem first, so a
 * rejected message adds nothing to the MimeMessage. sonaraDateHeader formats the Date header in
 * UTC with English month names.
 */
#include "mail/OutgoingMessage.h"

#include "components/MimeMessage.h"

#include <QLocale>

#include <algorithm>

namespace dw {

namespace {

bool holdsControlCharacter(const QString& text)
{
    // Tests each UTF-16 unit: anything below 0x20, tab included, and 0x7f count as control
    // characters.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace

QString addressProblem(const SonaraMessage& m)
{
    if (holdsControlCharacter(m.senderAddress))
        return QStringLiteral("the sender address holds a control character");
    // The recipient's name is checked with its address; the subject and caller number are not
    // checked.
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
    // The check comes before the first header, so a false return leaves mime as it was.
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
    // An empty sender address is replaced by the fixed name "sonaraconvox".
    mime.setSender(m.senderAddress.isEmpty() ? QStringLiteral("sonaraconvox") : m.senderAddress);
    // The result is whether the WAV attached; the headers are already in mime when this fails.
    return mime.addWavFile(m.wavPath);
}

SonaraMessage outgoingMessage(const StoredMessage& stored, const QString& recipientAddress,
                              const QString& recipientName, const QString& wavPath, const QTimeZone& zone)
{
    SonaraMessage message;
    message.wavPath = wavPath;
    message.recipientAddress = recipientAddress;
    message.recipientName = recipientName;
    message.senderAddress = stored.FromAddress;
    message.subject = stored.Subject;
    message.urgent = stored.PriorityUrgent;
    // A restored message always arrives as new.
    message.read = false;
    message.secure = stored.IsSecure;
    message.isPrivate = stored.SensitivityPrivate;
    message.callerNumber = stored.CallerANI;
    // Only the stored date and time are kept, read as wall-clock time in zone, whatever zone the
    // stored value carried. An invalid value becomes midnight of the zero date in zone.
    message.arrivalTime = stored.ArrivalTime.isValid()
                              ? QDateTime(stored.ArrivalTime.date(), stored.ArrivalTime.time(), zone)
                              : QDateTime(QDate(1899, 12, 30), QTime(0, 0), zone);
    message.messageId = stored.MessageID;
    message.messageObjectId = stored.MessageObjectID;
    return message;
}

} // namespace dw
