#include "browse/GridFill.h"

#include "platform/AnsiCodePage.h"
#include "platform/ErrorReport.h"
#include "platform/Grid.h"
#include "platform/RecordSet.h"
#include "platform/ValueText.h"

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

// Ignores every failure of one step of the fill, as the fill does.
template <typename Step>
void skipOnFailure(Step&& step)
{
    runStep(step, [](const Failure&) {});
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

QString StripControlChars(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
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
    if (records.moveFirst()) {
        for (; !records.eof(); records.moveNext()) {
            grid.AppendRow(QString());
            const int row = grid.RowCount() - 1;
            for (int i = 0; i < n; ++i)
                skipOnFailure([&] { grid.setCellProperty(Grid::CellText, row, i, cellText(records, i)); });
        }
    }
    skipOnFailure([&] { grid.FitColumns(0, n - 1); });
    skipOnFailure([&] { grid.setDrawMode(Grid::DrawOn); });
}

} // namespace dw
