#include "platform/TextFolding.h"

namespace dw {

namespace {

bool isAscii(const QByteArray& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString foldCase(const QString& text)
{
    return text.toCaseFolded();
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
            folded.append(c.unicode() < 0x20 ? QChar(u' ') : c);
    }
    return folded.toCaseFolded();
}

QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits.append(c);
    return digits;
}

QByteArray foldCaseUtf8(const QByteArray& text)
{
    // ASCII folds to its lower case alone.
    return isAscii(text) ? text.toLower() : foldCase(QString::fromUtf8(text)).toUtf8();
}

QByteArray foldForMatchUtf8(const QByteArray& text)
{
    if (!isAscii(text))
        return foldForMatch(QString::fromUtf8(text)).toUtf8();
    QByteArray folded = text.toLower();
    for (char& c : folded)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return folded;
}

QByteArray searchFieldsUtf8(const QByteArray& caller, const QByteArray& fromAddress, const QByteArray& fromName,
                            const QByteArray& subject)
{
    QByteArray fields = foldForMatchUtf8(caller);
    for (const QByteArray& field : {digitsOf(QString::fromUtf8(caller)).toUtf8(), foldForMatchUtf8(fromAddress),
                                    foldForMatchUtf8(fromName), foldForMatchUtf8(subject)})
        fields.append(SearchFieldSeparator).append(field);
    return fields;
}

} // namespace dw
