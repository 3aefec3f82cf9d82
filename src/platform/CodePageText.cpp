#include "platform/CodePageText.h"

#include "platform/AnsiCodePage.h"
#include "platform/ErrorReport.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace dw {

namespace {

QByteArray encodingName(int codePage)
{
    switch (codePage) {
    case CodePage::Utf8:
        return QByteArrayLiteral("UTF-8");
    default:
        return QByteArrayLiteral("windows-") + QByteArray::number(codePage);
    }
}

[[noreturn]] void unknownCodePage()
{
    throw Failure(ErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
}

QStringView upToFirstNul(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? QStringView(text) : QStringView(text).left(end);
}

bool isAnsi(int codePage)
{
    return codePage == CodePage::Ansi || codePage == CodePage::AnsiDefault;
}

} // namespace

QByteArray TextToCodePage(const QString& text, int codePage, int)
{
    // The ANSI code page keeps every byte's character, so text made from bytes gives the same bytes back.
    if (isAnsi(codePage))
        return toAnsi(upToFirstNul(text).toString());
    QStringEncoder encoder(encodingName(codePage).constData());
    if (!encoder.isValid())
        unknownCodePage();
    const QStringView source = upToFirstNul(text);
    QByteArray bytes = encoder.encode(source);
    if (!encoder.hasError())
        return bytes;
    // The encoder marks what it cannot encode with its own substitute; the program's rule is "?".
    // Encode one code point at a time to tell a real substitute from a missing character.
    bytes.clear();
    for (qsizetype i = 0; i < source.size();) {
        const qsizetype length = source[i].isHighSurrogate() && i + 1 < source.size() ? 2 : 1;
        QStringEncoder single(encodingName(codePage).constData());
        const QByteArray one = single.encode(source.mid(i, length));
        bytes += single.hasError() ? QByteArrayLiteral("?") : one;
        i += length;
    }
    return bytes;
}

QString CodePageToText(const QByteArray& bytes, int codePage, int)
{
    const qsizetype end = bytes.indexOf('\0');
    const QByteArrayView upToNul = end < 0 ? QByteArrayView(bytes) : QByteArrayView(bytes).first(end);
    if (isAnsi(codePage))
        return fromAnsi(upToNul.toByteArray());
    // Stateless: an incomplete sequence at the end is invalid too, not held back for more input.
    QStringDecoder decoder(encodingName(codePage).constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        unknownCodePage();
    return decoder.decode(upToNul);
}

QString DecodeAnsiAsUtf8(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return CodePageToText(TextToCodePage(text, CodePage::Ansi, 0), CodePage::Utf8, 0);
}

} // namespace dw
