/*
 * Implements the folds declared in the header. The QString versions do the Unicode work: NFKD
 * decomposition, dropping combining marks and case folding. The UTF-8 versions used on stored
 * values take a byte-by-byte path when every byte is ASCII, and otherwise convert to QString, fold
 * and convert back. searchFieldsUtf8 builds a message's searched text from the same helpers, so
 * each of its folded fields is exactly what foldForMatchUtf8 would give.
 */
#include "platform/TextFolding.h"

namespace dw {

namespace {

// True when no byte has its high bit set. An empty array counts as ASCII, so it takes the byte
// path and appends nothing.
bool isAscii(const QByteArray& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Appends the text folded for matching; ASCII text is folded here, byte by byte.
void appendFoldedForMatch(QByteArray& out, const QByteArray& text)
{
    if (!isAscii(text)) {
        out.append(foldForMatch(QString::fromUtf8(text)).toUtf8());
        return;
    }
    // The array grows once and is written in place, since ASCII folds byte for byte to the same
    // length. Bytes below 0x20, the separator 31 included, become spaces, and A–Z become a–z. That
    // matches foldForMatch on ASCII, because NFKD and case folding leave other ASCII characters as
    // they are.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char* folded = out.data() + at;
    for (const char c : text)
        *folded++ = static_cast<unsigned char>(c) < 0x20 ? ' ' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Appends the digits of the text.
void appendDigits(QByteArray& out, const QByteArray& text)
{
    // The non-ASCII path keeps whatever QChar::isDigit accepts, digits of other scripts included;
    // the ASCII path keeps only 0–9.
    if (!isAscii(text)) {
        out.append(digitsOf(QString::fromUtf8(text)).toUtf8());
        return;
    }
    for (const char c : text)
        if (c >= '0' && c <= '9')
            out.append(c);
}

} // namespace

QString foldCase(const QString& text)
{
    return text.toCaseFolded();
}

QString foldForMatch(const QString& text)
{
    // Compatibility decomposition splits "ë" into "e" plus U+0308, so dropping the three Mark
    // categories below leaves the bare letter. Case folding comes last, once the marks are gone.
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
    QByteArray folded;
    appendFoldedForMatch(folded, text);
    return folded;
}

QByteArray searchFieldsUtf8(const QByteArray& caller, const QByteArray& fromAddress, const QByteArray& fromName,
                            const QByteArray& subject)
{
    QByteArray fields;
    // A size hint only: the caller twice (folded and its digits), the other fields and the
    // separators. Non-ASCII folding may need more room.
    fields.reserve(2 * caller.size() + fromAddress.size() + fromName.size() + subject.size() + 8);
    appendFoldedForMatch(fields, caller);
    // append returns the array, so the separator goes in before the digits. A caller "+1 555"
    // gives "+1 555", a separator, then "1555".
    appendDigits(fields.append(SearchFieldSeparator), caller);
    for (const QByteArray* field : {&fromAddress, &fromName, &subject})
        appendFoldedForMatch(fields.append(SearchFieldSeparator), *field);
    return fields;
}

} // namespace dw
