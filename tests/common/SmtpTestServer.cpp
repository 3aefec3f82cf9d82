/*
 * Runs a Python SMTP server, found in the tests folder, as a child process and gives it a
 * temporary folder to write to. The server's first line on standard output is the port number the
 * constructor reads. received and connectionCount later read back the files the server left in the
 * folder, and the destructor kills the process.
 */
#include "SmtpTestServer.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dw::test {

SmtpTestServer::SmtpTestServer(const SmtpBehaviour& behaviour, const RefusalScope& scope)
{
    QStringList arguments{QStringLiteral(DW_SOURCE_DIR "/tests/common/smtp_test_server.py"), m_folder.path()};
    if (!behaviour.refuseRcpt.isEmpty())
        arguments << QStringLiteral("--refuse-rcpt") << behaviour.refuseRcpt;
    if (!behaviour.refuseData.isEmpty())
        arguments << QStringLiteral("--refuse-data") << behaviour.refuseData;
    if (behaviour.silent)
        arguments << QStringLiteral("--silent");
    if (!scope.onlyContaining.isEmpty())
        arguments << QStringLiteral("--only-containing") << scope.onlyContaining;
    if (scope.after > 0)
        arguments << QStringLiteral("--after") << QString::number(scope.after);
    // Standard error goes straight through to the test's output, so only the port line arrives on
    // standard output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: the one on PATH may lack the system's modules.
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    // If the process does not start, or its first line is not a number, m_port stays 0 and
    // isRunning reports false.
    if (!m_process.waitForStarted(5000))
        return;
    // Waits until a full line is there; the loop ends early if no data arrives for ten seconds.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
}

SmtpTestServer::~SmtpTestServer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

QList<ReceivedMail> SmtpTestServer::received() const
{
    QList<ReceivedMail> mails;
    const QDir folder(m_folder.path());
    // Messages are numbered 1.eml and 1.env, 2.eml and 2.env, and so on. Reading stops at the
    // first missing number or at a pair that cannot be opened.
    for (int n = 1; folder.exists(QStringLiteral("%1.eml").arg(n)); ++n) {
        QFile message(folder.filePath(QStringLiteral("%1.eml").arg(n)));
        QFile envelope(folder.filePath(QStringLiteral("%1.env").arg(n)));
        if (!message.open(QIODevice::ReadOnly) || !envelope.open(QIODevice::ReadOnly))
            break;
        QStringList lines = QString::fromUtf8(envelope.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ReceivedMail mail;
        // The first line of the envelope file is the MAIL FROM address, and every line after it is
        // a RCPT TO recipient.
        mail.mailFrom = lines.isEmpty() ? QString() : lines.takeFirst();
        mail.rcptTo = lines;
        mail.data = message.readAll();
        mails.append(mail);
    }
    return mails;
}

int SmtpTestServer::connectionCount() const
{
    QFile log(QDir(m_folder.path()).filePath(QStringLiteral("connections.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    // Each line in the log counts as one connection; if there is no log yet, the count is 0.
    return log.readAll().count('\n');
}

int unusedPort()
{
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } probe{::socket(AF_INET, SOCK_STREAM, 0)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 makes the kernel choose a free port, and getsockname reads back which one
    // it chose. The socket is closed on return, so nothing listens there. Returns 0 if either call
    // fails.
    if (::bind(probe.fd, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::getsockname(probe.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace dw::test
