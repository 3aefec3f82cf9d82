#pragma once

#include <QString>
#include <QVariant>

namespace dw {

// The default text form of a stored value as grids show it: booleans "True"/"False", date-times
// "yyyy-MM-dd HH:mm:ss" (the date alone at midnight), numbers in the user's locale without group
// separators, null as an empty text.
QString valueText(const QVariant& value);

} // namespace dw
