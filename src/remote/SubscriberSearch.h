#pragma once
// The subscriber search's statement over vw_Subscriber, shared by the search dialog and the command
// line: the search text goes to the server as a bound value, "*" is the user's wildcard and a leading
// "*" lists everyone.

#include <QString>
#include <QVariantList>

namespace dw {

enum class SearchBy { FirstName, LastName, Alias, Extension };

struct SubscriberQuery {
    QString statement;
    QVariantList params;
};

// Fields, in order: Alias, DisplayName, DtmfAccessId, FirstName, LastName, ObjectID,
// CallHandlerOBjectID, SMTPAddress.
SubscriberQuery subscriberSearchQuery(const QString& text, SearchBy by);
// The subscribers whose alias is exactly this one, letter case ignored; no character is a wildcard.
// The same fields.
SubscriberQuery subscriberAliasQuery(const QString& alias);

} // namespace dw
