#pragma once
// The ANSI code page (windows-1252) byte for byte: every byte 0..255 has a character, so bytes that
// went through a text survive the way back (the five bytes the page leaves unassigned map to the C1
// control characters of the same number, as the system's own conversion does).

#include <QByteArray>
#include <QString>

namespace dw {

// Characters outside the code page become "?".
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

} // namespace dw
