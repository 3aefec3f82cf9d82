#pragma once
// The login to the server's directory database, one routine for the login dialog and the command
// line: the connect string built from the login, the connection opened as ctx.cnRemoteDB, and a
// failed login written to the log in one line with the server and the driver's reason (never the
// password or the connect string).

#include "platform/ErrorReport.h"

#include <QString>

#include <optional>

namespace dw {

struct AppContext;

struct DirectoryLoginResult {
    bool connected = false;
    std::optional<Failure> failure; // the driver's refusal; none when the connection merely did not open
};

// On success ctx.cnRemoteDB is open and ctx.remoteServerName is the server.
DirectoryLoginResult logIntoDirectory(AppContext& ctx, const QString& server, const QString& port,
                                      const QString& login, const QString& password);

// The log line of a failed login: "(error) login to server SERVER failed: REASON".
void logLoginFailure(AppContext& ctx, const QString& server, const QString& reason);

} // namespace dw
