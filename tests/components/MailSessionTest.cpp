/*
 * Runs MailSession against an SmtpTestServer on localhost to check connection testing, sending,
 * refusals, time-outs and host name checks. Each session comes from sessionFor with short
 * time-outs. The server records the mails it receives and counts its connections, which tells a
 * reused connection from a new one and shows whether a host was ever contacted. The session log is
 * checked line by line: dialogue lines start with "> " or "< ", and a failure reason is the one
 * line that starts with "* ".
 */
#include "components/MailSession.h"

#include "SmtpTestServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace dw {
namespace {

using test::SmtpBehaviour;
using test::SmtpTestServer;

// One body line begins with a dot, which SMTP must escape in transit, yet the data the server
// records has to equal this text byte for byte.
const QByteArray Body = "Subject: hello\r\n\r\nfirst line\r\n.a line that starts with a dot\r\nlast line\r\n";

// The three values go straight to setTimeouts and keep the failure tests well under their
// 15-second bound.
MailSession::Timeouts shortTimeouts()
{
    return {1000, 1, 4000};
}

std::unique_ptr<MailSession> sessionFor(int port)
{
    auto session = std::make_unique<MailSession>();
    session->setHost(QStringLiteral("127.0.0.1"));
    session->setPort(port);
    session->setTimeouts(shortTimeouts());
    return session;
}

TEST(MailSession, TestsTheConnectionThenSendsOverTheSameOne)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    auto session = sessionFor(server.port());

    // testConnection leaves the connection open for the send that follows, which the connection
    // count of 1 below confirms.
    ASSERT_TRUE(session->testConnection()) << session->sessionLog().toStdString();
    EXPECT_TRUE(session->sessionLog().contains(QStringLiteral("> NOOP")));
    // Clearing here removes the NOOP exchange, so the later check that NOOP is absent shows the
    // log covers only the send.
    session->clearSessionLog();
    ASSERT_TRUE(session->send(QStringLiteral("sender@example.test"), {QStringLiteral("rcpt@example.test")}, Body))
        << session->sessionLog().toStdString();

    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].mailFrom, "sender@example.test");
    EXPECT_EQ(mails[0].rcptTo, QStringList{"rcpt@example.test"});
    EXPECT_EQ(mails[0].data, Body);
    EXPECT_EQ(server.connectionCount(), 1);

    // The log shows the dialogue and the body's size, never the body.
    const QString log = session->sessionLog();
    EXPECT_FALSE(log.contains(QStringLiteral("NOOP")));
    EXPECT_TRUE(log.contains(QStringLiteral("> MAIL FROM:<sender@example.test>")));
    EXPECT_TRUE(log.contains(QStringLiteral("< 250 Message accepted for delivery")));
    // The log replaces the body with a marker that gives its size, and none of the body's lines
    // may appear.
    EXPECT_TRUE(log.contains(QStringLiteral("[message body, ")));
    EXPECT_FALSE(log.contains(QStringLiteral("first line")));
    // None of libcurl's bookkeeping (connection bundles, reuse, addresses) comes with it.
    for (const QString& line : log.split(QStringLiteral("\r\n")))
        EXPECT_TRUE(line.startsWith(QStringLiteral("> ")) || line.startsWith(QStringLiteral("< "))) << line.toStdString();
}

// Each behaviour makes the server refuse the mail with a different reply. The numeric code of that
// reply must survive in lastReplyCode, and the server must hold no mail afterwards.
TEST(MailSession, RefusalsKeepTheServersReplyCode)
{
    const struct {
        SmtpBehaviour behaviour;
        int code;
    } cases[] = {
        {{QStringLiteral("452 4.3.1 Insufficient system storage"), {}, false}, 452},
        {{QStringLiteral("550 5.1.1 No such user"), {}, false}, 550},
        {{{}, QStringLiteral("554 5.6.0 Message refused"), false}, 554},
    };
    for (const auto& c : cases) {
        SmtpTestServer server(c.behaviour);
        ASSERT_TRUE(server.isRunning());
        auto session = sessionFor(server.port());
        EXPECT_FALSE(session->send(QStringLiteral("a@example.test"), {QStringLiteral("b@example.test")}, Body));
        EXPECT_EQ(session->lastReplyCode(), c.code) << session->sessionLog().toStdString();
        EXPECT_TRUE(server.received().isEmpty());
    }
}

TEST(MailSession, NoServerOrASilentOneFailsWithinTheTimeOuts)
{
    // One target is a port where nothing listens, and the other is a server that accepts the
    // connection but never answers.
    SmtpTestServer silent(SmtpBehaviour{{}, {}, true});
    ASSERT_TRUE(silent.isRunning());
    int waits = 0;
    for (int port : {test::unusedPort(), silent.port()}) {
        auto session = sessionFor(port);
        // Counts how many times the session calls the hook while it waits.
        session->setWaitHook([&waits] { ++waits; });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(session->testConnection());
        // Generous bound: the point is that the call does not hang, not how fast it gives up.
        EXPECT_LT(clock.elapsed(), 15000);
        // When the server never replied, the reply code stays 0.
        EXPECT_EQ(session->lastReplyCode(), 0);
        // libcurl's reason is the one line that is not dialogue.
        EXPECT_EQ(session->sessionLog().split(QStringLiteral("\r\n")).filter(QRegularExpression("^\\* .+")).size(), 1)
            << session->sessionLog().toStdString();
    }
    // The silent server was reached at least once, so its failure came from waiting and not from a
    // refused connection.
    EXPECT_GE(silent.connectionCount(), 1);
    // The wait for the silent server ran while the caller's hook kept being called.
    EXPECT_GT(waits, 0);
}

// A host with a slash and @, a space, a port suffix, or no host at all must be rejected. The
// server's count of 0 shows that none of them reached it, and the log is never empty, so the
// reason is recorded.
TEST(MailSession, AHostNameCannotChangeWhereTheSessionGoes)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    for (const QString& host : {QStringLiteral("127.0.0.1/x@y"), QStringLiteral("a b"), QStringLiteral("127.0.0.1:25"),
                                QString()}) {
        MailSession session;
        session.setHost(host);
        session.setPort(server.port());
        session.setTimeouts(shortTimeouts());
        EXPECT_FALSE(session.testConnection()) << host.toStdString();
        EXPECT_FALSE(session.sessionLog().isEmpty());
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

// Both the bare and the bracketed forms of the IPv6 loopback must pass the name check. Only the
// absence of the refusal text is required, since the connection itself fails either way.
TEST(MailSession, AnIPv6AddressIsAUsableServerName)
{
    // Nothing listens on the port: the attempt must reach the network, whether or not IPv6 works here.
    for (const QString& host : {QStringLiteral("::1"), QStringLiteral("[::1]")}) {
        MailSession session;
        session.setHost(host);
        session.setPort(test::unusedPort());
        session.setTimeouts(shortTimeouts());
        EXPECT_FALSE(session.testConnection());
        EXPECT_FALSE(session.sessionLog().contains(QStringLiteral("Not a usable SMTP server name")))
            << session.sessionLog().toStdString();
    }
}

} // namespace
} // namespace dw
