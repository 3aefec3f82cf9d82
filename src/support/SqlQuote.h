#pragma once

#include <QString>

namespace dw {

// Doubles the single quotes of a value that goes between single quotes in a statement. Text that was
// escaped once already comes back unchanged (O'Brien and O''Brien both give O''Brien). A blank value
// gives "" and leaves the caller's variable alone; otherwise the caller's variable is rewritten with
// the escaped text too.
QString EscapeSQLQuotes(QString& value);

} // namespace dw
