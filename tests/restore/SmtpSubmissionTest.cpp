/*
 * Tests the restore's SMTP submission against a local SmtpTestServer: the fixture writes a small
 * WAV file in SetUp, and useServerPort points the settings and a fresh MailSession at a server's
 * port before each InitMessageConnection. message() builds the SonaraMessage that each test varies
 * and passes to SendMessageToServer_Sonara. The tests then check what the server received, the
 * dialogs recorded in tc.dialogs and the lines in tc.log. One test without the fixture checks
 * sonaraDateHeader on its own.
 */
#include "restore/SmtpSubmission.h"

#include "ReceivedMessage.h"
#include "SmtpTestServer.h"
#include "TestContext.h"
#include "components/MailSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

// The exact box text expected only when the server refuses with 452; every other refusal must show
// no dialog.
const QString FullStoreBox = QStringLiteral(
    "ERROR - The remote Convox server reports that the mail store is full.  This can mean the mailstore users are "
    "being imported on is out of space or that the drop folder has filled because the system is too busy to process "
    "the messages Wexlor is inserting.  Check the mailstore for space and if that's not the problem, let the MTA "
    "process the drop folder for a while and then press OK for Wexlor to continue inserting messages.");

class SmtpSubmission : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before anything else in SetUp.
        application();
        ctx().remoteServerName = QStringLiteral("127.0.0.1");
        wav = tc.dir.filePath(QStringLiteral("message.wav"));
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray audio("RIFF....WAVEfmt ");
        // The body is 5000 bytes of i*7 truncated to char after the header, so the attachment
        // check compares a non-trivial byte pattern.
        for (int i = 0; i < 5000; ++i)
            audio.append(char(i * 7));
        file.write(audio);
    }
    AppContext& ctx() { return tc.ctx; }

    // A mail session on the port with short time-outs, as the next InitMessageConnection finds it.
    void useServerPort(int port)
    {
        // Written before the session is made, so the next InitMessageConnection reads this port.
        ctx().settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), port);
        ctx().mailSession = std::make_shared<MailSession>();
        ctx().mailSession->setTimeouts({1000, 1, 4000});
    }

    SonaraMessage message() const
    {
        SonaraMessage m;
        m.wavPath = wav;
        m.recipientAddress = QStringLiteral("jdoe@convox.example");
        m.recipientName = QStringLiteral("Jane Doe");
        m.senderAddress = QStringLiteral("caller@example.test");
        m.subject = QStringLiteral("Voice message from 5551234");
        m.callerNumber = QStringLiteral("5551234");
        // 14:03:27 in Berlin in March is UTC+1, which gives the "13:03:27 UT" Date header expected
        // below.
        m.arrivalTime = QDateTime(QDate(2009, 3, 5), QTime(14, 3, 27), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        m.secure = true;
        // messageId and messageObjectId are set only so the test can check that neither shows up
        // in any sent header field.
        m.messageId = QStringLiteral("<stored@id>");
        m.messageObjectId = QStringLiteral("0123456789abcdef");
        return m;
    }

    TestContext tc;
    QString wav;
};

TEST_F(SmtpSubmission, SendsTheVoiceMessageWithItsHeadersInOrder)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    useServerPort(server.port());
    // On failure, the texts of any dialogs shown are printed to explain why the connection failed.
    ASSERT_TRUE(InitMessageConnection(ctx())) << tc.dialogs.texts().join("\n").toStdString();

    // The second case is urgent and private with no sender or caller: it expects High and Private,
    // and both the envelope sender and the From field become "sonaraconvox".
    const struct {
        bool urgent, isPrivate;
        QString sender, caller;
        QString importance, sensitivity, from;
    } cases[] = {
        {false, false, "caller@example.test", "5551234", "Normal", "None", "caller@example.test"},
        {true, true, "", "", "High", "Private", "sonaraconvox"},
    };
    for (const auto& c : cases) {
        SonaraMessage m = message();
        m.urgent = c.urgent;
        m.isPrivate = c.isPrivate;
        m.senderAddress = c.sender;
        m.callerNumber = c.caller;
        EXPECT_TRUE(SendMessageToServer_Sonara(ctx(), m));
        // Each case reads the last mail, since the server keeps every mail received across the
        // loop.
        const auto mails = server.received();
        ASSERT_FALSE(mails.isEmpty());
        const ReceivedMail& mail = mails.last();
        EXPECT_EQ(mail.mailFrom, c.from);
        EXPECT_EQ(mail.rcptTo, QStringList{"jdoe@convox.example"});

        // The seven values, in order, that the first header fields must match; further fields may
        // follow.
        const auto expected = expectedFields({c.importance, c.sensitivity, c.caller, "05 Mar 2009 13:03:27.0000 UT",
                                              "Voice message from 5551234", "Jane Doe <jdoe@convox.example>", c.from});
        const auto fields = headerFields(mail.data);
        ASSERT_GE(fields.size(), expected.size());
        EXPECT_EQ(fields.mid(0, expected.size()), expected);
        // Nothing else of the stored message travels.
        for (const auto& field : fields)
            EXPECT_FALSE(field.second.contains("stored@id") || field.second.contains("0123456789abcdef"));

        // The attachment must equal the WAV file byte for byte, with its content type and bare
        // file name.
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Attachment attachment = attachmentOf(mail.data);
        EXPECT_EQ(attachment.contentType, "audio/wav");
        EXPECT_EQ(attachment.fileName, "message.wav");
        EXPECT_TRUE(attachment.bytes == file.readAll());
    }
    EXPECT_EQ(server.received().size(), 2);
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
    // The captured log holds both cases, so this line comes from the second case, whose FROM is
    // the fallback sender.
    EXPECT_TRUE(tc.log.captured().contains(
        "[debug] sending message - subject=Voice message from 5551234, FROM=sonaraconvox, TO=jdoe@convox.example"));
}

// A stored subject with a line break and a terminal escape cannot forge a log line or colour the
// terminal the log is read on: each log line holds it escaped.
TEST_F(SmtpSubmission, ControlCharactersOfTheStoredMessageAreEscapedInTheLog)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    useServerPort(server.port());
    ASSERT_TRUE(InitMessageConnection(ctx())) << tc.dialogs.texts().join("\n").toStdString();
    const QString logFile = tc.dir.filePath(QStringLiteral("Logs/Dredgewell.log"));
    ASSERT_TRUE(tc.log.open(logFile));
    SonaraMessage m = message();
    // The subject carries a CRLF followed by text shaped like another log entry, and an ANSI
    // colour escape at the end.
    m.subject = QStringLiteral("Call me\r\n[restore] sent: message 0000000001AAAA to boss@corp.example\x1b[31m");
    ASSERT_TRUE(SendMessageToServer_Sonara(ctx(), m));

    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains('\x1b'));
    // Log lines end in CRLF, so a raw CRLF in the subject would start a new line here.
    const QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_FALSE(line.section(' ', 1).startsWith(QStringLiteral("[restore]"))) << line.toStdString();
    // The escaped form, with literal backslash sequences, must appear in exactly one line.
    EXPECT_TRUE(lines.filter(QStringLiteral(" [debug] sending message - subject=Call me\\r\\n[restore] sent: message "
                                            "0000000001AAAA to boss@corp.example\\x1b[31m, FROM="))
                    .size() == 1)
        << text.constData();
}

TEST(SonaraDateHeader, IsTheArrivalTimeInUtcWithEnglishMonths)
{
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const struct {
        QDateTime arrival;
        const char* expected;
    } cases[] = {
        {QDateTime(QDate(2009, 3, 5), QTime(14, 3, 27), berlin), "05 Mar 2009 13:03:27.0000 UT"},
        // Summer time: the offset in force at that date.
        {QDateTime(QDate(2009, 7, 5), QTime(14, 3, 27), berlin), "05 Jul 2009 12:03:27.0000 UT"},
        // Across midnight and a year's end.
        {QDateTime(QDate(2008, 12, 31), QTime(21, 0, 5), newYork), "01 Jan 2009 02:00:05.0000 UT"},
        {QDateTime(QDate(2009, 5, 1), QTime(0, 0), QTimeZone::utc()), "01 May 2009 00:00:00.0000 UT"},
    };
    // A German default locale checks that month names stay English; EXPECT_EQ does not return, so
    // the old locale is always restored.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto& c : cases)
        EXPECT_EQ(sonaraDateHeader(c.arrival), c.expected);
    QLocale::setDefault(previous);
}

// Refusals at RCPT (452, 550) and at DATA (554); only 452 counts as a full store.
TEST_F(SmtpSubmission, ARefusedSendIsLoggedAndOnlyAFullStoreIsShown)
{
    const struct {
        SmtpBehaviour behaviour;
        QString logLine;
        bool fullStoreBox;
    } cases[] = {
        {{"452 4.3.1 Insufficient system storage", {}, false},
         "(error) failure returned from IMAP library indicates the mailstore is full or the drop folder has filled=",
         true},
        {{"550 5.1.1 No such user", {}, false}, "(error) failure returned from IMAP library=", false},
        {{{}, "554 5.6.0 Message refused", false}, "(error) failure returned from IMAP library=", false},
    };
    for (const auto& c : cases) {
        SmtpTestServer server(c.behaviour);
        ASSERT_TRUE(server.isRunning());
        useServerPort(server.port());
        // The fixture's dialog and log records persist across loop iterations, so each case clears
        // them first.
        tc.dialogs.shown.clear();
        tc.log.clearCaptured();
        ASSERT_TRUE(InitMessageConnection(ctx()));
        EXPECT_FALSE(SendMessageToServer_Sonara(ctx(), message()));

        EXPECT_EQ(tc.dialogs.texts(), c.fullStoreBox ? QStringList{FullStoreBox} : QStringList{});
        const QStringList& lines = tc.log.captured();
        // Exactly three lines: lines[1] names the subject, and lines[2] gives the cause, the
        // session log and the refusing code.
        ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
        EXPECT_EQ(lines[1], "(error) failure sending email message via SMTP for message with subject=Voice message "
                            "from 5551234 in SendMessageToServer_Sonara.");
        EXPECT_TRUE(lines[2].startsWith(c.logLine)) << lines[2].toStdString();
        // The session log and the reply code that refused.
        EXPECT_TRUE(lines[2].endsWith(" " + c.behaviour.refuseRcpt.left(3) + c.behaviour.refuseData.left(3)));
        EXPECT_TRUE(lines[2].contains("RCPT TO:<jdoe@convox.example>"));
        // The refusal comes before the mail is accepted, so the server stores nothing.
        EXPECT_TRUE(server.received().isEmpty());
    }
}

TEST_F(SmtpSubmission, AServerThatCannotBeReachedIsShownWithTheSessionLog)
{
    // Besides a port from unusedPort, this server is started with its third behaviour flag set.
    // Both setups must fail within the time-outs and show one Ok box that starts with the session
    // log header.
    SmtpTestServer silent(SmtpBehaviour{{}, {}, true});
    ASSERT_TRUE(silent.isRunning());
    for (int port : {unusedPort(), silent.port()}) {
        useServerPort(port);
        tc.dialogs.shown.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(InitMessageConnection(ctx()));
        // With the session time-outs set by useServerPort, both failures end well under 15
        // seconds.
        EXPECT_LT(clock.elapsed(), 15000); // the time-outs end the wait; no hang
        ASSERT_EQ(tc.dialogs.shown.size(), 1);
        const QString box = tc.dialogs.shown[0].text;
        EXPECT_TRUE(box.startsWith("SMTP connection to server failed.  SMTP Session log:\r\n")) << box.toStdString();
        // The box must carry some session log after its header line.
        EXPECT_GT(box.size(), QStringLiteral("SMTP connection to server failed.  SMTP Session log:\r\n").size());
        EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::Ok);
    }
}

TEST_F(SmtpSubmission, AMissingWavFileSendsNothing)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    useServerPort(server.port());
    // InitMessageConnection is not called here, so the session's host and port are set directly.
    ctx().mailSession->setHost(QStringLiteral("127.0.0.1"));
    ctx().mailSession->setPort(server.port());
    SonaraMessage m = message();
    m.wavPath = tc.dir.filePath(QStringLiteral("TEMPMsgs/gone.wav"));

    // The bad WAV path is rejected before any connection is opened, so the server counts zero
    // connections.
    EXPECT_FALSE(SendMessageToServer_Sonara(ctx(), m));
    EXPECT_EQ(tc.log.captured(), QStringList{"(error) invalid path passed to SendMessageToServer_Sonara:" + m.wavPath});
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
}

} // namespace
} // namespace dw::test
