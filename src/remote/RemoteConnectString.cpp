/*
 * Builds the directory database's ODBC connect string. Each typed value passes through the quoting
 * rule, so a separator inside a value cannot split off a new key.
 */
#include "remote/RemoteConnectString.h"

namespace dw {

QString connectStringValue(const QString& value)
{
    const bool misread = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                         value.contains(QLatin1Char('}')) || value.startsWith(QLatin1Char(' ')) ||
                         value.endsWith(QLatin1Char(' '));
    if (!misread)
        return value;
    QString quoted = value;
    // Example: pa}ss;word becomes {pa}}ss;word}, so the brace inside is read as part of the value
    // and not as its end.
    quoted.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

QString remoteConnectString(const QString& server, const QString& port, const QString& login,
                            const QString& password)
{
    return QStringLiteral("Driver=IBM INFORMIX ODBC DRIVER;Host=") + connectStringValue(server) +
           QStringLiteral(";Server=velvoxsonara;Service=") + connectStringValue(port) +
           QStringLiteral(";Protocol=onsoctcp;Database=SonaraDirDb;UID=") + connectStringValue(login) +
           QStringLiteral(";PWD=") + connectStringValue(password) +
           QStringLiteral(";DB_LOCALE=en_us.utf8;CLIENT_LOCALE=en_us.utf8");
}

} // namespace dw
