/*
 * Holds the matching rule for messages. The constructor turns the criteria once into trimmed,
 * folded UTF-8 needles, phone digits and "yyyy-MM-dd" day bounds. matches checks the day bounds on
 * the arrival text first, then builds the separated field text and hands it to fieldsMatch.
 * fieldsMatch first rejects on the whole text, then splits it into five fields and tests each
 * needle against its own fields. The criteria combine with AND, and a needle's allowed fields
 * combine with OR.
 */
#include "store/MessageMatcher.h"

#include "platform/TextFolding.h"

#include <cstring>

namespace dw {

namespace {

// The digits of a query that looks like a phone number (digits and the usual separators only), so
// that it matches a caller number however either is written; empty for other text.
QString phoneDigits(const QString& query)
{
    // "(555) 010-0199" counts as a phone number and keeps its digits; "555 ext" gives empty
    // because 'e' is not allowed.
    for (const QChar c : query)
        if (!c.isDigit() && !QStringLiteral(" +-().").contains(c))
            return QString();
    return digitsOf(query);
}

QByteArray folded(const QString& query)
{
    // Trimming first means surrounding spaces typed by the user do not have to match.
    return foldForMatch(query.trimmed()).toUtf8();
}

QString dayText(const QDate& day)
{
    // A null or invalid date gives empty text, which means no bound.
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

// One field of a message's searched text.
struct Field {
    const char* text = nullptr;
    size_t size = 0;

    bool contains(const QByteArray& part) const
    {
        // An empty part matches any field; case and accents were handled by folding beforehand, so
        // this is a plain byte search.
        return part.isEmpty() || memmem(text, size, part.constData(), size_t(part.size())) != nullptr;
    }
};

// The field order is the one fieldsMatch splits the text into.
constexpr int FieldCount = 5; // caller, its digits, sender address, sender name, subject

bool callerMatches(const Field& caller, const Field& digits, const QByteArray& wanted, const QByteArray& wantedDigits)
{
    // The digit needle is tried on the digits field only when the query looked like a phone
    // number; the folded text is always tried on the caller field.
    return (!wantedDigits.isEmpty() && digits.contains(wantedDigits)) || caller.contains(wanted);
}

} // namespace

bool MessageCriteria::isEmpty() const
{
    // Text made only of whitespace counts as empty.
    return caller.trimmed().isEmpty() && from.trimmed().isEmpty() && subject.trimmed().isEmpty() &&
           anyText.trimmed().isEmpty() && !since.isValid() && !until.isValid();
}

// The digits come from the trimmed raw text, not the folded one.
MessageMatcher::MessageMatcher(const MessageCriteria& c)
    : m_caller(folded(c.caller)), m_callerDigits(phoneDigits(c.caller.trimmed()).toUtf8()), m_from(folded(c.from)),
      m_subject(folded(c.subject)), m_any(folded(c.anyText)), m_anyDigits(phoneDigits(c.anyText.trimmed()).toUtf8()),
      m_since(dayText(c.since)), m_until(dayText(c.until))
{
}

bool MessageMatcher::hasText() const
{
    // Only text criteria count here; the day bounds do not.
    return !m_caller.isEmpty() || !m_from.isEmpty() || !m_subject.isEmpty() || !m_any.isEmpty();
}

bool MessageMatcher::matches(const QString& caller, const QString& fromAddress, const QString& fromName,
                             const QString& subject, const QString& arrivalTime) const
{
    // The day bounds are inclusive and compare as text, which works because "yyyy-MM-dd" sorts in
    // date order.
    const QStringView day = QStringView(arrivalTime).left(10);
    if (!m_since.isEmpty() && day < QStringView(m_since))
        return false;
    if (!m_until.isEmpty() && day > QStringView(m_until))
        return false;
    // With no text criteria, every message inside the days matches, and no field text is built.
    if (!hasText())
        return true;
    const QByteArray fields = searchFieldsUtf8(caller.toUtf8(), fromAddress.toUtf8(), fromName.toUtf8(), subject.toUtf8());
    return fieldsMatch(fields.constData(), size_t(fields.size()));
}

bool MessageMatcher::fieldsMatch(const char* text, size_t size) const
{
    // Most messages hold nothing of what is looked for: one look at the whole text turns them away.
    const Field whole{text, size};
    const auto somewhere = [&](const QByteArray& wanted, const QByteArray& wantedDigits) {
        // A phone-like query may match only as digits, so the digit needle also counts as found
        // anywhere in the whole text.
        return wanted.isEmpty() || whole.contains(wanted) || (!wantedDigits.isEmpty() && whole.contains(wantedDigits));
    };
    if (!somewhere(m_caller, m_callerDigits) || !somewhere(m_from, {}) || !somewhere(m_subject, {}) ||
        !somewhere(m_any, m_anyDigits))
        return false;
    const char* const end = text + size;
    Field f[FieldCount];
    for (Field& field : f) {
        // Missing separators leave the remaining fields empty, since text then stays at end with
        // size 0.
        const auto* separator = static_cast<const char*>(memchr(text, SearchFieldSeparator, size_t(end - text)));
        field = {text, size_t((separator ? separator : end) - text)};
        text = separator ? separator + 1 : end;
    }
    const Field &caller = f[0], &digits = f[1], &address = f[2], &name = f[3], &subject = f[4];
    // The subject needs no emptiness test because contains accepts an empty part.
    return (m_caller.isEmpty() || callerMatches(caller, digits, m_caller, m_callerDigits)) &&
           (m_from.isEmpty() || address.contains(m_from) || name.contains(m_from)) && subject.contains(m_subject) &&
           (m_any.isEmpty() || callerMatches(caller, digits, m_any, m_anyDigits) || address.contains(m_any) ||
            name.contains(m_any) || subject.contains(m_any));
}

} // namespace dw
