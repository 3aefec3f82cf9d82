#include "LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace dw::test {

LocalHttpServer::LocalHttpServer()
{
    // Port 0: the server takes a free port and names it in its first line.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                     QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), m_root.path()});
    const QRegularExpression portPattern(QStringLiteral(" port (\\d+)"));
    QByteArray output;
    // Each wait allows up to 10 s; if output ends without a port, m_port stays 0 and isRunning()
    // reports false.
    while (m_process.waitForReadyRead(10000)) {
        // Output is accumulated because the start line may arrive in pieces.
        output += m_process.readAllStandardOutput();
        const auto match = portPattern.match(QString::fromLatin1(output));
        if (match.hasMatch()) {
            m_port = match.captured(1).toUShort();
            break;
        }
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // The wait lets the process end before the members, the served folder among them, are
    // destroyed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString LocalHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void LocalHttpServer::putFile(const QString& path, const QByteArray& content)
{
    // A leading slash is dropped because QDir::filePath would take an absolute path as it stands,
    // outside the root.
    const QString target = m_root.filePath(path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

} // namespace dw::test
