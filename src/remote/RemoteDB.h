#pragma once
// modRemoteDB: statements against the server's directory database over the shared connection.

#include "platform/AppContext.h"
#include "platform/RecordSet.h"

#include <QVariantList>

#include <memory>

namespace dw {

class DirectoryConnection;

// Opens a connection to the directory database (ctx.openDirectoryConnection when set, else ODBC).
// Throws Failure with the driver's text when it is refused.
std::shared_ptr<DirectoryConnection> connectToDirectory(AppContext& ctx, const QString& connectString);

// Opens the record set with the statement over ctx.cnRemoteDB (never opens the connection itself).
// True when the record set is open afterwards. Failures give false, an error text (" 123:description"
// with a blank before a non-negative number) and two log lines; a missing record set or a statement
// shorter than 5 characters gives false without logging. Values go to the statement's "?" markers.
bool bOpenRecordset(AppContext& ctx, RecordSet* recordSet, const QString& statement, QString& errorText,
                    const QVariantList& params = {});

} // namespace dw
