#pragma once
// A real SMTP server for tests (python3-aiosmtpd) on 127.0.0.1 on a free port. It keeps what it
// accepts, can refuse at RCPT or at the end of DATA with a chosen reply (at DATA optionally only some
// messages), or accept connections and never answer. Started by the constructor, stopped by the destructor.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dw::test {

struct ReceivedMail {
    QString mailFrom;
    QStringList rcptTo;
    QByteArray data; // the message exactly as it arrived
};

struct SmtpBehaviour {
    QString refuseRcpt; // e.g. "452 4.3.1 Insufficient system storage"
    QString refuseData;
    bool silent = false; // accepts connections and never answers
};

// Which messages a refusal at DATA applies to; by default every one.
struct RefusalScope {
    QString onlyContaining; // only messages holding this text
    int after = 0;          // only once this many messages were accepted
};

class SmtpTestServer {
public:
    explicit SmtpTestServer(const SmtpBehaviour& behaviour = SmtpBehaviour(), const RefusalScope& scope = RefusalScope());
    ~SmtpTestServer();

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QList<ReceivedMail> received() const;
    int connectionCount() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

// A port on 127.0.0.1 on which nothing listens (bound for a moment, then released).
int unusedPort();

} // namespace dw::test
