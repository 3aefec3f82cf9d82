#pragma once
// The one connection to the server's directory database. The real one speaks ODBC; tests use a
// scriptable fake that records each statement and its bound values.

#include "platform/RecordSet.h"

#include <QString>
#include <QVariantList>

namespace dw {

class DirectoryConnection {
public:
    virtual ~DirectoryConnection() = default;
    // State == 1 (open).
    virtual bool isOpen() const = 0;
    // Runs one statement; params are bound to its "?" markers in order. Returns the rows (all of them,
    // as a client-side cursor does). Throws Failure with the driver's native error number and text.
    virtual RecordSet query(const QString& statement, const QVariantList& params = {}) = 0;
};

} // namespace dw
