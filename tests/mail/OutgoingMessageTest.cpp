// The outgoing message a stored message becomes, for the restore and the export alike.
#include "mail/OutgoingMessage.h"

#include "components/MimeMessage.h"

#include "WavFiles.h"

#include <QFile>
#include <sndfile.h>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dw;

namespace {

// Builds a stored row with every flag set and each text field distinct, so each field of the
// outgoing message can be traced back to one source field.
StoredMessage stored()
{
    StoredMessage m;
    m.ToAddress = QStringLiteral("ann@corp.example");
    m.ToDisplayName = QStringLiteral("Ann Owner");
    m.MessageObjectID = QStringLiteral("2EBF1A86C0DE4A11");
    m.FromAddress = QStringLiteral("bob@corp.example");
    m.ArrivalTime = QDateTime(QDate(2026, 3, 7), QTime(9, 38, 50));
    m.MessageID = QStringLiteral("<id@corp.example>");
    m.CallerANI = QStringLiteral("5551310716");
    m.Subject = QStringLiteral("Call back");
    m.Read = true;
    m.PriorityUrgent = true;
    m.SensitivityPrivate = true;
    m.IsSecure = true;
    return m;
}

} // namespace

TEST(OutgoingMessage, CarriesTheStoredRowToTheRecipientAsANewMessage)
{
    // An offset of 3600 seconds puts the workstation one hour east of UTC, so the stored 09:38:50
    // becomes 08:38:50 UTC.
    const QTimeZone zone(3600);
    const SonaraMessage m = outgoingMessage(stored(), "jdoe@convox.example", "Jane Doe", "/x/audio.wav", zone);
    EXPECT_EQ(m.recipientAddress, "jdoe@convox.example");
    EXPECT_EQ(m.recipientName, "Jane Doe");
    EXPECT_EQ(m.wavPath, "/x/audio.wav");
    EXPECT_EQ(m.senderAddress, "bob@corp.example");
    EXPECT_EQ(m.subject, "Call back");
    EXPECT_EQ(m.callerNumber, "5551310716");
    EXPECT_FALSE(m.read); // a restored message always arrives as new, read or not in the backup
    EXPECT_TRUE(m.urgent);
    EXPECT_TRUE(m.isPrivate);
    EXPECT_TRUE(m.secure);
    EXPECT_EQ(m.messageId, "<id@corp.example>");
    EXPECT_EQ(m.messageObjectId, "2EBF1A86C0DE4A11");
    // The stored wall-clock time is read in the workstation's zone.
    EXPECT_EQ(m.arrivalTime.toUTC(), QDateTime(QDate(2026, 3, 7), QTime(8, 38, 50), QTimeZone::utc()));
    // The Date header is written in UTC with four fractional digits and the suffix UT.
    EXPECT_EQ(sonaraDateHeader(m.arrivalTime), "07 Mar 2026 08:38:50.0000 UT");
}

TEST(OutgoingMessage, AStoredValueThatIsNoDateGoesOutAsTheZeroDateTime)
{
    StoredMessage m = stored();
    // A default-constructed QDateTime is invalid; the conversion puts the zero date-time at
    // midnight UTC in its place rather than passing the invalid value on.
    m.ArrivalTime = QDateTime();
    const SonaraMessage message = outgoingMessage(m, "jdoe@convox.example", "Jane Doe", QString(), QTimeZone::utc());
    EXPECT_EQ(message.arrivalTime, QDateTime(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(sonaraDateHeader(message.arrivalTime), "30 Dec 1899 00:00:00.0000 UT");
}

TEST(OutgoingMessage, IsBuiltWithTheServersHeadersOrRefusedForAControlCharacter)
{
    QTemporaryDir tmp;
    const QString wav = tmp.filePath("audio.wav");
    // A real 16-bit PCM WAV is written first so the build has a readable file at wavPath.
    dw::test::writeTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800, 440.0);
    // Read in UTC, the stored wall-clock time is unchanged, hence 09:38:50 in the expected Date
    // header below.
    SonaraMessage m = outgoingMessage(stored(), "jdoe@convox.example", "Jane Doe", wav, QTimeZone::utc());
    MimeMessage mime;
    ASSERT_TRUE(buildSonaraMessage(m, mime)) << mime.lastError().toStdString();
    const QByteArray text = mime.toBytes();
    // Each flag of the stored row maps to a header: the unread state to Status NEW, urgency to
    // Importance High, privacy to Sensitivity Private.
    for (const char* header : {"X-VelvoxSonara-Status: NEW", "Importance: High", "Sensitivity: Private",
                               "X-VelvoxSonara-CallerANI: 5551310716", "X-VelvoxSonara-MessageType: Voice",
                               "Date: 07 Mar 2026 09:38:50.0000 UT"})
        EXPECT_TRUE(text.contains(header)) << header;

    // A CR LF pair inside the name would open a new header line in the message, so the build must
    // refuse it and addressProblem must say why.
    m.recipientName = QStringLiteral("Jane\r\nBcc: eve@example.com");
    MimeMessage refused;
    EXPECT_FALSE(buildSonaraMessage(m, refused));
    EXPECT_EQ(addressProblem(m), "the target address holds a control character");
}
