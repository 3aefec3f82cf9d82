#pragma once
// Writing a record set into a grid (one column per field, one row per record, every value cleaned for
// display) and the text helpers it relies on.

#include <QByteArray>
#include <QString>

namespace dw {

class Grid;
class RecordSet;

// Code page numbers as the conversions take them.
namespace CodePage {
constexpr int Ansi = 0;          // the system's ANSI code page (windows-1252 here)
constexpr int AnsiDefault = -1;  // resolved to the ANSI code page as well
constexpr int Utf8 = 65001;
}

// Replaces the grid's columns and rows by the fields and records of the record set. Does nothing when
// the record set is absent or closed. Narrow text fields are taken as UTF-8 read through the ANSI code
// page and repaired; binary fields show as "{binary}".
void FillGridFromRecordset(Grid& grid, const RecordSet* rs);

// Display text of field i of the current record, control characters stripped; empty for null or a
// closed record set.
QString FieldText(const RecordSet* rs, int i);

// Leading and trailing spaces removed, tabs, line feeds and carriage returns taken out, trailing
// characters of code 0 dropped.
QString StripControlChars(const QString& text);

// Text whose characters are the ANSI rendering of UTF-8 bytes, back as the characters those bytes
// encode (invalid sequences become U+FFFD); plain ASCII is unchanged.
QString DecodeAnsiAsUtf8(const QString& text);

// The text up to its first character of code 0, encoded in the code page. A character the code page
// lacks becomes "?". Throws Failure for a code page that is not available.
QByteArray TextToCodePage(const QString& text, int codePage, int flags);
// The bytes up to their first 0 byte, decoded from the code page; invalid sequences become U+FFFD.
QString CodePageToText(const QByteArray& bytes, int codePage, int flags);

} // namespace dw
