/*
 * Builds the connect string, opens the directory connection and records both in the context,
 * turning each failure into one log line. A driver Failure is caught here and handed back in the
 * result rather than thrown on.
 */
#include "remote/DirectoryLogin.h"

#include "platform/AppContext.h"
#include "platform/PrintableText.h"
#include "remote/DirectoryConnection.h"
#include "remote/RemoteConnectString.h"
#include "remote/RemoteDB.h"
#include "support/Log.h"

namespace dw {

void logLoginFailure(AppContext& ctx, const QString& server, const QString& reason)
{
    // printable() is applied to the server name alone; the reason goes into the line as given.
    ctx.log->WriteLogLine(QStringLiteral("(error) login to server ") + printable(server) + QStringLiteral(" failed: ") + reason);
}

DirectoryLoginResult logIntoDirectory(AppContext& ctx, const QString& server, const QString& port,
                                      const QString& login, const QString& password)
{
    try {
        ctx.strRemoteConnectString = remoteConnectString(server, port, login, password);
        auto connection = connectToDirectory(ctx, ctx.strRemoteConnectString);
        // Assigned before the check, so a connection that did not open still replaces any earlier
        // ctx.cnRemoteDB.
        ctx.cnRemoteDB = connection;
        if (!connection || !connection->isOpen()) {
            logLoginFailure(ctx, server, QStringLiteral("the connection did not open"));
            return {};
        }
        ctx.remoteServerName = server;
        return {true, std::nullopt};
    } catch (const Failure& failure) {
        // The reason reads as the driver's text followed by its native number in parentheses.
        logLoginFailure(ctx, server, failure.description() + QStringLiteral(" (") + QString::number(failure.number()) +
                                         QLatin1Char(')'));
        return {false, failure};
    }
}

} // namespace dw
