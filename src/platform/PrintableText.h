#pragma once
// Stored text shown in a log line or on a terminal: a control character in it (a line break that
// would start a forged log line, an escape sequence that would drive the terminal) is shown as an
// escape instead. The log and the command line use this one helper.

#include <QString>
#include <QStringView>

namespace dw {

// The text with every control character (C0, DEL, C1) escaped: tab, LF and CR as \t, \n and \r, the
// others as \xHH (ESC as \x1b); everything else unchanged.
QString printable(QStringView text);

// The same, keeping the layout of a text of lines and columns: its line breaks (LF, or CR LF, which
// becomes LF) and tabs. A stored value put into such a text goes through printable() first.
QString printableLines(QStringView text);

} // namespace dw
