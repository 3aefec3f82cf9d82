/*
 * Turns a record set into grid contents: a caption row of field names, then one row per record.
 * Each cell's text comes from cellText, which picks how to show a field by its type. FieldText and
 * StripControlChars clean a single value for display. Most grid calls are wrapped in
 * skipOnFailure, so a failing step of that kind does not stop the fill.
 */
#include "browse/GridFill.h"

#include "platform/ErrorReport.h"
#include "platform/Grid.h"
#include "platform/RecordSet.h"
#include "platform/ValueText.h"

namespace dw {

namespace {

// Ignores every failure of one step of the fill, as the fill does.
template <typename Step>
void skipOnFailure(Step&& step)
{
    runStep(step, [](const Failure&) {});
}

} // namespace

QString StripControlChars(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only spaces are trimmed, and that happens before the control characters go, so a space
    // behind a tab stays: "\t x" gives " x", while " \tx\n " gives "x".
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    QString result;
    result.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        if (c != u'\t' && c != u'\n' && c != u'\r')
            result.append(c);
    }
    // Code-0 characters are dropped only at the end; one inside the text stays.
    while (!result.isEmpty() && result.back() == QChar(0))
        result.chop(1);
    return result;
}

QString FieldText(const RecordSet* rs, int i)
{
    if (!rs || !rs->isOpen())
        return QString();
    const QVariant value = rs->value(i);
    if (value.isNull())
        return QString();
    return StripControlChars(valueText(value));
}

namespace {

QString cellText(const RecordSet& rs, int i)
{
    // The listed text types go through the ANSI-to-UTF-8 repair; other non-binary types keep
    // FieldText's form.
    switch (rs.field(i).type) {
    case AdoType::BSTR:
    case AdoType::VarChar:
    case AdoType::LongVarChar:
    case AdoType::LongVarWChar:
        return DecodeAnsiAsUtf8(FieldText(&rs, i));
    case AdoType::Binary:
    case AdoType::VarBinary:
    case AdoType::LongVarBinary:
        return QStringLiteral("{binary}");
    default:
        return FieldText(&rs, i);
    }
}

} // namespace

void FillGridFromRecordset(Grid& grid, const RecordSet* rs)
{
    if (!rs || !rs->isOpen())
        return;
    // The fill reads the record set through its own cursor so the caller's position is kept.
    RecordSet records = *rs;
    const int n = records.fieldCount();
    skipOnFailure([&] { grid.setRowCount(1); });
    skipOnFailure([&] { grid.setColumnCount(n); });
    skipOnFailure([&] { grid.setDrawMode(Grid::DrawSuspended); });
    for (int i = 0; i < n; ++i) {
        skipOnFailure([&] { grid.setCellProperty(Grid::CellText, 0, i, records.field(i).name); });
        skipOnFailure([&] { grid.setColumnKey(i, records.field(i).name); });
    }
    // When moveFirst finds no record, the grid keeps only its caption row.
    if (records.moveFirst()) {
        for (; !records.eof(); records.moveNext()) {
            grid.AppendRow(QString());
            // The row just appended is the last one; row 0 holds the field names.
            const int row = grid.RowCount() - 1;
            for (int i = 0; i < n; ++i)
                skipOnFailure([&] { grid.setCellProperty(Grid::CellText, row, i, cellText(records, i)); });
        }
    }
    skipOnFailure([&] { grid.FitColumns(0, n - 1); });
    skipOnFailure([&] { grid.setDrawMode(Grid::DrawOn); });
}

} // namespace dw
