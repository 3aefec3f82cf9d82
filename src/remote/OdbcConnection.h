#pragma once
// The directory connection over ODBC (unixODBC C API). Login and connection time-outs and each
// statement's query time-out are 5 seconds, so a network problem freezes the window for a bounded time.
// The driver's native error number and text become the Failure's number and description.

#include "remote/DirectoryConnection.h"

#include <memory>

namespace dw {

namespace odbc {
struct HandleFree {
    short type;
    void operator()(void* handle) const;
};
struct Disconnect {
    void operator()(void* connection) const;
};
using Handle = std::unique_ptr<void, HandleFree>;
} // namespace odbc

class OdbcConnection : public DirectoryConnection {
public:
    // Connects with the connect string (credentials travel inside it). Throws Failure when the driver
    // refuses; the connect string itself never appears in the description or the log.
    explicit OdbcConnection(const QString& connectString, int timeoutSeconds = 5);
    ~OdbcConnection() override;

    bool isOpen() const override { return m_connected != nullptr; }
    // A statement without a result (no columns) gives a closed record set, as a client-side cursor
    // over such a statement does.
    RecordSet query(const QString& statement, const QVariantList& params = {}) override;

private:
    int m_timeoutSeconds;
    odbc::Handle m_env;
    odbc::Handle m_dbc;
    // Set while connected; releasing it disconnects before the connection handle is freed.
    std::unique_ptr<void, odbc::Disconnect> m_connected;
};

} // namespace dw
