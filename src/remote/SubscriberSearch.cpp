/*
 * Builds parameterized subscriber statements. The user's text is bound to a single "?" and never
 * placed into the SQL. It is lowered to match the lowered column, except for extensions.
 */
#include "remote/SubscriberSearch.h"

namespace dw {

namespace {

const QString SelectSubscribers = QStringLiteral("SELECT Alias, DisplayName, DtmfAccessId, FirstName, LastName, ObjectID, "
                                                 "CallHandlerOBjectID, SMTPAddress FROM vw_Subscriber");

} // namespace

SubscriberQuery subscriberAliasQuery(const QString& alias)
{
    // Both sides are lowered. Because the match uses = and not LIKE, a "*" or "%" in the alias
    // matches only itself.
    return {SelectSubscribers + QStringLiteral(" WHERE  fn_tolower(Alias) = ?"), {alias.toLower()}};
}

SubscriberQuery subscriberSearchQuery(const QString& text, SearchBy by)
{
    SubscriberQuery query{SelectSubscribers, {}};
    if (text.startsWith(QLatin1Char('*')))
        return query;
    QString column = QStringLiteral("DTMFAccessID");
    if (by == SearchBy::FirstName)
        column = QStringLiteral("fn_tolower(FirstName)");
    else if (by == SearchBy::LastName)
        column = QStringLiteral("fn_tolower(LastName)");
    else if (by == SearchBy::Alias)
        column = QStringLiteral("fn_tolower(Alias)");
    QString value = by == SearchBy::Extension ? text : text.toLower();
    // Example: sm*th by LastName binds sm%th to fn_tolower(LastName) LIKE ?. Without any "*", LIKE
    // needs the whole column value to match.
    value.replace(QLatin1Char('*'), QLatin1Char('%'));
    query.statement += QStringLiteral(" WHERE  ") + column + QStringLiteral(" LIKE ?");
    // An empty search text is bound as '' (not as NULL).
    query.params.append(value.isNull() ? QStringLiteral("") : value);
    return query;
}

} // namespace dw
