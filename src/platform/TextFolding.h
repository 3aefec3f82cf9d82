#pragma once
// How text is folded before it is compared: addresses without regard to letter case, searched text
// without regard to letter case or accents. The same folds are SQL functions of every store
// connection (SqliteDb), so what is folded in the store and what is folded here always agree.

#include <QByteArray>
#include <QString>

namespace dw {

// Unicode case folding: "ZOË@X.ORG" and "zoë@x.org" fold alike.
QString foldCase(const QString& text);
// Case folded, accents and other marks dropped: "Zoë Ångström" folds to "zoe angstrom". Control
// characters become spaces (the store separates a message's folded fields by one).
QString foldForMatch(const QString& text);
// The digits of the text alone ("555-0199" gives "5550199").
QString digitsOf(const QString& text);

// The same on UTF-8 text, as the SQL functions fold stored values; ASCII text takes a short road.
QByteArray foldCaseUtf8(const QByteArray& text);
QByteArray foldForMatchUtf8(const QByteArray& text);

// A message's searched text as the store keeps it and every search reads it: the caller number
// folded, the caller's digits, the sender address, the sender name and the subject folded, in that
// order, separated by the unit separator (31), which folding never leaves inside a field.
inline constexpr char SearchFieldSeparator = 31;
QByteArray searchFieldsUtf8(const QByteArray& caller, const QByteArray& fromAddress, const QByteArray& fromName,
                            const QByteArray& subject);

} // namespace dw
