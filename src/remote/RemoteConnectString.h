#pragma once
// The ODBC connect string of the server's directory database, built from the login dialog's boxes.

#include <QString>

namespace dw {

// Keys in the order Driver, Host, Server, Service, Protocol, Database, UID, PWD, DB_LOCALE,
// CLIENT_LOCALE. Values go in exactly as typed, except one that ODBC would otherwise misread (a ";",
// "{" or "}" inside, or a blank at either end): that one is brace-quoted, with "}" doubled.
QString remoteConnectString(const QString& server, const QString& port, const QString& login,
                            const QString& password);

// One value as it is placed into a connect string (see above).
QString connectStringValue(const QString& value);

} // namespace dw
