#include "store/MessageMatcher.h"

#include "platform/TextFolding.h"

namespace dw {

namespace {

// The digits of a query that looks like a phone number (digits and the usual separators only), so
// that it matches a caller number however either is written; empty for other text.
QString phoneDigits(const QString& query)
{
    for (const QChar c : query)
        if (!c.isDigit() && !QStringLiteral(" +-().").contains(c))
            return QString();
    return digitsOf(query);
}

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool containsFolded(const QString& value, const QString& foldedPart)
{
    if (foldedPart.isEmpty())
        return true;
    // ASCII folds to its lower case alone; most values are ASCII, and a list is matched value by value.
    if (isAscii(value))
        return value.contains(foldedPart, Qt::CaseInsensitive);
    return foldForMatch(value).contains(foldedPart);
}

QString dayText(const QDate& day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

} // namespace

bool MessageCriteria::isEmpty() const
{
    return caller.trimmed().isEmpty() && from.trimmed().isEmpty() && subject.trimmed().isEmpty() &&
           anyText.trimmed().isEmpty() && !since.isValid() && !until.isValid();
}

FoldedCriteria::FoldedCriteria(const MessageCriteria& c)
    : caller(foldForMatch(c.caller.trimmed())), callerDigits(phoneDigits(c.caller.trimmed())),
      from(foldForMatch(c.from.trimmed())), subject(foldForMatch(c.subject.trimmed())),
      any(foldForMatch(c.anyText.trimmed())), anyDigits(phoneDigits(c.anyText.trimmed())), since(dayText(c.since)),
      until(dayText(c.until))
{
}

MessageMatcher::MessageMatcher(const MessageCriteria& criteria) : m_c(criteria) {}

bool MessageMatcher::callerMatches(const QString& caller, const QString& wanted, const QString& wantedDigits) const
{
    if (!wantedDigits.isEmpty() && digitsOf(caller).contains(wantedDigits))
        return true;
    return containsFolded(caller, wanted);
}

bool MessageMatcher::matches(const QString& caller, const QString& fromAddress, const QString& fromName,
                             const QString& subject, const QString& arrivalTime) const
{
    const QStringView day = QStringView(arrivalTime).left(10);
    if (!m_c.since.isEmpty() && day < QStringView(m_c.since))
        return false;
    if (!m_c.until.isEmpty() && day > QStringView(m_c.until))
        return false;
    if (!m_c.caller.isEmpty() && !callerMatches(caller, m_c.caller, m_c.callerDigits))
        return false;
    if (!m_c.from.isEmpty() && !containsFolded(fromAddress, m_c.from) && !containsFolded(fromName, m_c.from))
        return false;
    if (!m_c.subject.isEmpty() && !containsFolded(subject, m_c.subject))
        return false;
    if (!m_c.any.isEmpty() && !callerMatches(caller, m_c.any, m_c.anyDigits) && !containsFolded(fromAddress, m_c.any) &&
        !containsFolded(fromName, m_c.any) && !containsFolded(subject, m_c.any))
        return false;
    return true;
}

} // namespace dw
