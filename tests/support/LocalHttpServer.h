#pragma once
// A real HTTP server on 127.0.0.1 (a free port) serving the files of a temporary folder, for as long
// as the object lives.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace dw::test {

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();

    bool isRunning() const { return m_port != 0; }
    // "127.0.0.1:port"
    QString hostAndPort() const;
    // Writes a file to serve (creating its folders) at the given path below the root.
    void putFile(const QString& path, const QByteArray& content);

private:
    QTemporaryDir m_root;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace dw::test
