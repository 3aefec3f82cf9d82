/*
 * Makes stored text safe to show: escaped() copies the text one UTF-16 unit at a time and replaces
 * each control unit not listed in `kept`. printable() lists none, and printableLines() splits at
 * LF first and lists only the tab.
 */
#include "platform/PrintableText.h"

#include <QStringList>

namespace dw {

namespace {

// Covers C0 (0x00 to 0x1F), DEL (0x7F) and C1 (0x80 to 0x9F).
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Each control character escaped, but for the ones in `kept`.
QString escaped(QStringView text, QStringView kept)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!isControl(code) || kept.contains(c))
            shown.append(c);
        else if (code == u'\t')
            shown.append(QLatin1String("\\t"));
        else if (code == u'\n')
            shown.append(QLatin1String("\\n"));
        else if (code == u'\r')
            shown.append(QLatin1String("\\r"));
        else
            shown.append(QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0')));
    }
    return shown;
}

} // namespace

QString printable(QStringView text)
{
    return escaped(text, {});
}

QString printableLines(QStringView text)
{
    QStringList lines;
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        // Dropping the CR of a CR LF pair turns "a\r\nb" into "a\nb"; a CR elsewhere in a line is
        // escaped.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines.append(escaped(line, u"\t"));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace dw
