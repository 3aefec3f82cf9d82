#pragma once
// The program's SMTP mail session (libcurl). One per process: the connection test leaves the
// connection open and the next send reuses it. The session log records the dialogue (server replies,
// commands, the size of the message body, the reason of a failure) for the user and the log file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace dw {

class MailSession {
public:
    // Waits end there: no call hangs beyond them.
    struct Timeouts {
        int connectMs = 10000;
        int responseSeconds = 30; // for each reply of the server
        int totalMs = 180000;     // for one whole connection test or send
    };

    MailSession();
    ~MailSession();
    MailSession(const MailSession&) = delete;
    MailSession& operator=(const MailSession&) = delete;

    void setHost(const QString& host) { m_host = host; }
    QString host() const { return m_host; }
    void setPort(int port) { m_port = port; }
    int port() const { return m_port; }
    void setTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
    // Called every few milliseconds while a call waits for the network (the dialogue itself then runs
    // on a worker thread), e.g. to keep the window painted. Without one the calls simply block.
    void setWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }

    // Starts a fresh session log.
    void clearSessionLog();
    // Connects (or reuses the open connection) and sends NOOP. True when the server answered 250.
    bool testConnection();
    // Sends one message (CRLF line ends). True only when the server accepted it.
    bool send(const QString& sender, const QStringList& recipients, const QByteArray& message);

    QString sessionLog() const { return m_log.join(QStringLiteral("\r\n")); }
    // The reply with which the server refused the last failed call; 0 when no reply refused it
    // (no connection, a time-out).
    int lastReplyCode() const { return m_lastReplyCode; }
    // The server's last reply line of the last call (e.g. "250 Message accepted for delivery").
    QString lastReply() const { return m_lastReply; }

    // Feeds the session log; called from libcurl's debug callback.
    void noteTraffic(int kind, const char* data, size_t size);

private:
    bool perform();
    QByteArray url() const;
    void flushBodySize();

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_host;
    int m_port = 25;
    Timeouts m_timeouts;
    std::function<void()> m_waitHook;
    QStringList m_log;
    qint64 m_bodyBytes = 0;
    int m_lastRefusal = 0;
    int m_lastReplyCode = 0;
    QString m_lastReply;
};

} // namespace dw
