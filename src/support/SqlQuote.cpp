#include "support/SqlQuote.h"

#include <algorithm>

namespace dw {

QString EscapeSQLQuotes(QString& value)
{
    // Blank means nothing but space characters, as in the stores' own trimming.
    if (std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c == QLatin1Char(' '); }))
        return QString();
    QString escaped = value;
    escaped.replace(QStringLiteral("''"), QStringLiteral("'"));
    escaped.replace(QStringLiteral("'"), QStringLiteral("''"));
    value = escaped;
    return escaped;
}

} // namespace dw
