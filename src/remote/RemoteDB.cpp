/*
 * Opens directory connections and runs statements over the shared ctx.cnRemoteDB. A Failure from
 * the connection becomes an error text and two log lines instead of propagating.
 */
#include "remote/RemoteDB.h"

#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "remote/DirectoryConnection.h"
#include "remote/OdbcConnection.h"
#include "support/Log.h"

namespace dw {

namespace {
// A number as the reports write it: a blank before a non-negative number, a minus sign otherwise.
QString signedNumberText(int number)
{
    // Example: 3709 gives " 3709" and -5 gives "-5".
    return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
}
// The values bound to the statement's "?" (ids and search texts, never secrets), for the debug line.
QString boundValuesText(const QVariantList& params)
{
    if (params.isEmpty())
        return QString();
    QStringList values;
    for (const QVariant& value : params)
        values.append(value.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + printable(value.toString()) + QLatin1Char('\''));
    return QStringLiteral(" values=") + values.join(QStringLiteral(", "));
}

} // namespace

std::shared_ptr<DirectoryConnection> connectToDirectory(AppContext& ctx, const QString& connectString)
{
    if (ctx.openDirectoryConnection)
        return ctx.openDirectoryConnection(connectString);
    // Uses OdbcConnection's default 5-second time-out.
    return std::make_shared<OdbcConnection>(connectString);
}

bool bOpenRecordset(AppContext& ctx, RecordSet* recordSet, const QString& statement, QString& errorText,
                    const QVariantList& params)
{
    errorText.clear();
    if (!recordSet || statement.size() < 5)
        return false;
    ctx.log->WriteLogLine(QStringLiteral("[debug] recordset open command=") + statement + boundValuesText(params));
    try {
        // The record set is closed first, so a failure below leaves it closed and the final isOpen
        // check reports false.
        recordSet->close();
        if (!ctx.cnRemoteDB || !ctx.cnRemoteDB->isOpen())
            throw Failure(3709, QStringLiteral("The connection cannot be used to perform this operation. It is either "
                                               "closed or invalid in this context."));
        *recordSet = ctx.cnRemoteDB->query(statement, params);
    } catch (const Failure& failure) {
        errorText = signedNumberText(failure.number()) + QLatin1Char(':') + failure.description();
        ctx.log->WriteLogLine(QStringLiteral("(error) in bOpenRecordset on modRemoteDB:") + errorText);
        ctx.log->WriteLogLine(QStringLiteral("Query that issued the error=") + statement);
    }
    // A statement that returns no columns also yields a closed record set, so it gives false with
    // an empty error text.
    return recordSet->isOpen();
}

} // namespace dw
