/*
 * Builds the report texts declared in the header. The numbered shape is joined piece by piece. The
 * Failure overload only unpacks the failure's number and description, and the named shape is a
 * plain concatenation.
 */
#include "platform/ErrorReport.h"

namespace dw {

QString numberedReport(const QString& prefix, int number, const QString& description,
                       const QString& procedure, OwnerKind kind, const QString& owner)
{
    // OwnerKind::Form gives " of Form " before the owner; any other kind gives " of Module ".
    return prefix + QString::number(number) + QStringLiteral(" (") + description + QStringLiteral(") in procedure ")
         + procedure + (kind == OwnerKind::Form ? QStringLiteral(" of Form ") : QStringLiteral(" of Module ")) + owner;
}

QString numberedReport(const QString& prefix, const Failure& failure, const QString& procedure,
                       OwnerKind kind, const QString& owner)
{
    return numberedReport(prefix, failure.number(), failure.description(), procedure, kind, owner);
}

QString namedReport(const QString& fixedText, const QString& description)
{
    return fixedText + description;
}

} // namespace dw
