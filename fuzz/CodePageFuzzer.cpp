// The grid's code-page repair: text that arrives as UTF-8 bytes read through the ANSI code page is
// turned back into what the bytes encode. The input is the bytes; they also go through the other
// code-page conversions as ANSI text, as UTF-8 and as UTF-16.

#include "platform/CodePageText.h"
#include "platform/AnsiCodePage.h"
#include "platform/ErrorReport.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

namespace {

const int CodePages[] = {dw::CodePage::Ansi, dw::CodePage::AnsiDefault, dw::CodePage::Utf8, 1250, 1251, 1253, 1257, 3};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every conversion in both directions; a code page that is not available is an error of its own.
void convertEveryWay(const QString& text)
{
    for (const int codePage : CodePages) {
        try {
            const QByteArray bytes = dw::TextToCodePage(text, codePage, 0);
            require(!bytes.contains('\0'));
            (void)dw::CodePageToText(bytes, codePage, 0);
        } catch (const dw::Failure&) {
        }
    }
    (void)dw::DecodeAnsiAsUtf8(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The ANSI code page keeps every byte.
    const QString ansi = dw::fromAnsi(bytes);
    require(dw::toAnsi(ansi) == bytes);

    // The repair gives what the bytes encode when they are UTF-8 (up to a first NUL, where the
    // narrow text ends).
    const QByteArray narrow = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString expected = utf8.decode(narrow);
    if (!utf8.hasError())
        require(dw::DecodeAnsiAsUtf8(dw::fromAnsi(narrow)) == expected);

    convertEveryWay(ansi);
    convertEveryWay(QString::fromUtf8(bytes));
    convertEveryWay(QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2)));
    return 0;
}
