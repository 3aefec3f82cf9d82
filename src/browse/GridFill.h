#pragma once
// Writing a record set into a grid (one column per field, one row per record, every value cleaned for
// display) and the text helpers it relies on.

#include "platform/CodePageText.h"

#include <QString>

namespace dw {

class Grid;
class RecordSet;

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

} // namespace dw
