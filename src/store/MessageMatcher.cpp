#include "store/MessageMatcher.h"

namespace dw {

namespace {

QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits.append(c);
    return digits;
}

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

QString foldForMatch(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

MessageMatcher::MessageMatcher(const MessageCriteria& c)
    : m_caller(foldForMatch(c.caller.trimmed())), m_callerDigits(phoneDigits(c.caller.trimmed())),
      m_from(foldForMatch(c.from.trimmed())), m_subject(foldForMatch(c.subject.trimmed())),
      m_any(foldForMatch(c.anyText.trimmed())), m_anyDigits(phoneDigits(c.anyText.trimmed())), m_since(dayText(c.since)),
      m_until(dayText(c.until))
{
}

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
    if (!m_since.isEmpty() && day < QStringView(m_since))
        return false;
    if (!m_until.isEmpty() && day > QStringView(m_until))
        return false;
    if (!m_caller.isEmpty() && !callerMatches(caller, m_caller, m_callerDigits))
        return false;
    if (!m_from.isEmpty() && !containsFolded(fromAddress, m_from) && !containsFolded(fromName, m_from))
        return false;
    if (!m_subject.isEmpty() && !containsFolded(subject, m_subject))
        return false;
    if (!m_any.isEmpty() && !callerMatches(caller, m_any, m_anyDigits) && !containsFolded(fromAddress, m_any) &&
        !containsFolded(fromName, m_any) && !containsFolded(subject, m_any))
        return false;
    return true;
}

} // namespace dw
