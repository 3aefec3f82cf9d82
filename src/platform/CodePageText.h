#pragma once
// Text to and from the bytes of a code page, as the directory and the dump hand them over.

#include <QByteArray>
#include <QString>

namespace dw {

// Code page numbers as the conversions take them.
namespace CodePage {
constexpr int Ansi = 0;          // the system's ANSI code page (windows-1252 here)
constexpr int AnsiDefault = -1;  // resolved to the ANSI code page as well
constexpr int Utf8 = 65001;
}

// Text whose characters are the ANSI rendering of UTF-8 bytes, back as the characters those bytes
// encode (invalid sequences become U+FFFD); plain ASCII is unchanged.
QString DecodeAnsiAsUtf8(const QString& text);

// The text up to its first character of code 0, encoded in the code page. A character the code page
// lacks becomes "?". Throws Failure for a code page that is not available.
QByteArray TextToCodePage(const QString& text, int codePage, int flags);
// The bytes up to their first 0 byte, decoded from the code page; invalid sequences become U+FFFD.
QString CodePageToText(const QByteArray& bytes, int codePage, int flags);

} // namespace dw
