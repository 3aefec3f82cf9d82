/*
 * Tests FillGridFromRecordset, which replaces a TableGrid's columns and rows with a RecordSet's
 * fields and records: row 0 holds the field names, each record takes a row from 1 on, and the
 * column keys are the field names. Each value is rendered by its field type: nulls become empty
 * text, binary types show "{binary}", narrow and long text types get their UTF-8 repaired, control
 * characters and surrounding spaces are dropped, and a NUL ends the text. A null or closed record
 * set leaves the grid and its draw mode untouched. The code-page helpers that the text rendering
 * relies on are tested at the end.
 */
#include "browse/GridFill.h"

#include "platform/ErrorReport.h"
#include "shell/TableGrid.h"
#include "platform/RecordSet.h"

#include "TestContext.h"

#include <QDateTime>
#include <QTableView>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace dw;

namespace {

// The app member comes first so that member initialisation creates the QApplication before the
// QTableView; each case gets a fresh grid, so nothing carries over between cases.
struct GridFixture {
    QApplication& app = test::application();
    QTableView table;
    TableGrid grid{&table};
};

struct CellCase {
    const char* what;
    int type;
    QVariant value;
    QString shown;
};

} // namespace

TEST(FillGridFromRecordset, EachValueIsShownByItsTypesRule)
{
    const QString mojibakeEAcute = QString::fromUtf8("\xC3\x83\xC2\xA9"); // "Ã©": C3 A9 read as windows-1252
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    // Repair applies to VarChar, LongVarChar, BSTR and LongVarWChar but not to VarWChar or Char. A
    // narrow value that is already proper text goes back to its one code-page byte per character,
    // which is not valid UTF-8 on its own and so shows as U+FFFD; a character with no code-page
    // byte becomes "?".
    const CellCase cases[] = {
        {"null narrow text", AdoType::VarChar, QVariant(), ""},
        {"null wide text", AdoType::VarWChar, QVariant(), ""},
        {"null number", AdoType::Integer, QVariant(), ""},
        {"binary", AdoType::Binary, QByteArray("\x01\x02", 2), "{binary}"},
        {"varbinary holding text", AdoType::VarBinary, QString("plain"), "{binary}"},
        {"long binary", AdoType::LongVarBinary, QByteArray(), "{binary}"},
        {"control characters", AdoType::VarChar, QString("  a\tb\r\n  "), "ab"},
        {"control characters, wide", AdoType::VarWChar, QString("  a\tb\r\n  "), "ab"},
        {"UTF-8 repair, narrow", AdoType::VarChar, mojibakeEAcute, QString::fromUtf8("\xC3\xA9")},
        {"UTF-8 repair, long text", AdoType::LongVarChar, mojibakeEAcute, QString::fromUtf8("\xC3\xA9")},
        {"UTF-8 repair, BSTR", AdoType::BSTR, mojibakeEAcute, QString::fromUtf8("\xC3\xA9")},
        {"UTF-8 repair, long wide text", AdoType::LongVarWChar, mojibakeEAcute, QString::fromUtf8("\xC3\xA9")},
        {"no repair for wide text", AdoType::VarWChar, mojibakeEAcute, mojibakeEAcute},
        {"no repair for fixed text", AdoType::Char, mojibakeEAcute, mojibakeEAcute},
        {"lone e-acute is invalid UTF-8", AdoType::VarChar, QString::fromUtf8("\xC3\xA9"), QString(QChar(0xFFFD))},
        {"euro sign is a lone continuation byte", AdoType::VarChar, QString::fromUtf8("x\xE2\x82\xAC"),
         QString("x") + QChar(0xFFFD)},
        {"character outside the code page", AdoType::VarChar, QString::fromUtf8("a\xC4\x80"), "a?"},
        {"ASCII unchanged", AdoType::VarChar, QString("Plain O'Brien"), "Plain O'Brien"},
        {"only spaces", AdoType::VarChar, QString("    "), ""},
        {"only spaces, wide", AdoType::VarWChar, QString("    "), ""},
        {"trailing NULs", AdoType::VarWChar, QString("abc") + QChar(0) + QChar(0), "abc"},
        {"embedded NUL ends narrow text", AdoType::VarChar, QString("ab") + QChar(0) + "cd", "ab"},
        {"boolean", AdoType::Boolean, true, "True"},
        {"integer", AdoType::Integer, qlonglong(-42), "-42"},
        {"date-time", AdoType::Date, when, "2024-03-05 14:07:09"},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        GridFixture f;
        // A plain column before the tested one checks that rendering a value leaves its neighbour
        // alone; one record plus the header gives two rows.
        const RecordSet rs({{"Before", AdoType::VarWChar}, {"Value", c.type}}, {{QString("x"), c.value}});
        FillGridFromRecordset(f.grid, &rs);
        ASSERT_EQ(f.grid.RowCount(), 2);
        EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 1, 0).toString(), "x");
        EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 1, 1).toString(), c.shown);
    }
}

TEST(FillGridFromRecordset, ReplacesColumnsAndRowsByFieldsAndRecords)
{
    GridFixture f;
    // A wider and longer first fill, so the second must drop a column and a row rather than only
    // overwrite cells.
    const RecordSet first({{"A", AdoType::VarWChar}, {"B", AdoType::VarWChar}, {"C", AdoType::VarWChar}},
                          {{QString("1"), QString("2"), QString("3")}, {QString("4"), QString("5"), QString("6")},
                           {QString("7"), QString("8"), QString("9")}});
    FillGridFromRecordset(f.grid, &first);
    const RecordSet rs({{"Alias", AdoType::VarWChar}, {"SMTPAddress", AdoType::VarChar}},
                       {{QString("bob"), QString("bob@x.example")}, {QString("amy"), QVariant()}});
    FillGridFromRecordset(f.grid, &rs);

    EXPECT_EQ(f.grid.ColumnCount(), 2);
    // Three rows: the header plus the two records of the second set, with no row left over from
    // the first.
    EXPECT_EQ(f.grid.RowCount(), 3);
    EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 0, 1).toString(), "SMTPAddress");
    // Keys come from the latest fields only, so the first fill's "C" is gone.
    EXPECT_EQ(f.grid.ColumnIndexOfKey("SMTPAddress"), 1);
    EXPECT_EQ(f.grid.ColumnIndexOfKey("C"), -1);
    EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 1, 1).toString(), "bob@x.example");
    EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 2, 0).toString(), "amy");
    EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 2, 1).toString(), "");
    // After a fill the first record row is current and drawing is on.
    EXPECT_EQ(f.grid.CurrentRow(), 1);
    EXPECT_EQ(f.grid.DrawMode(), Grid::DrawOn);
}

TEST(FillGridFromRecordset, EmptyRecordSetLeavesTheHeaderRowOnly)
{
    GridFixture f;
    const RecordSet old({{"Old", AdoType::VarWChar}}, {{QString("row")}});
    FillGridFromRecordset(f.grid, &old);
    const RecordSet empty({{"Alias", AdoType::VarWChar}, {"DisplayName", AdoType::VarWChar}}, {});
    FillGridFromRecordset(f.grid, &empty);
    EXPECT_EQ(f.grid.RowCount(), 1);
    EXPECT_EQ(f.grid.ColumnCount(), 2);
    EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 0, 1).toString(), "DisplayName");
    EXPECT_EQ(f.grid.ColumnIndexOfKey("Alias"), 0);
    // With no record rows there is nothing to make current, so the current row stays above the
    // first record row.
    EXPECT_LT(f.grid.CurrentRow(), 1);
    EXPECT_EQ(f.grid.DrawMode(), Grid::DrawOn);
}

TEST(FillGridFromRecordset, AbsentOrClosedRecordSetLeavesTheGridAsItWas)
{
    GridFixture f;
    const RecordSet rs({{"Alias", AdoType::VarWChar}}, {{QString("bob")}});
    FillGridFromRecordset(f.grid, &rs);
    // Suspending drawing first shows that a null or closed record set returns before touching the
    // draw mode.
    f.grid.setDrawMode(Grid::DrawSuspended);
    // The copy is closed so that rs, still open, keeps the grid's earlier fill meaningful.
    RecordSet closed = rs;
    closed.close();
    for (const RecordSet* absentOrClosed : std::initializer_list<const RecordSet*>{nullptr, &closed}) {
        FillGridFromRecordset(f.grid, absentOrClosed);
        EXPECT_EQ(f.grid.RowCount(), 2);
        EXPECT_EQ(f.grid.ColumnCount(), 1);
        EXPECT_EQ(f.grid.CellProperty(Grid::CellText, 1, 0).toString(), "bob");
        EXPECT_EQ(f.grid.DrawMode(), Grid::DrawSuspended);
    }
    // Reading a field of a closed record set gives empty text instead of failing.
    EXPECT_EQ(FieldText(&closed, 0), "");
}

TEST(CodePageConversion, AnsiAndUtf8RoundTripAndUnknownCodePagesFail)
{
    const QString text = QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC");
    // AnsiDefault and Ansi are held to the same bytes, so both convert é and the euro sign the
    // same way here.
    EXPECT_EQ(TextToCodePage(text, CodePage::AnsiDefault, 0), QByteArray("caf\xE9 \x80"));
    EXPECT_EQ(CodePageToText(QByteArray("caf\xE9 \x80"), CodePage::Ansi, 0), text);
    EXPECT_EQ(TextToCodePage(text, CodePage::Utf8, 0), text.toUtf8());
    // Bytes are read up to their first 0; a truncated UTF-8 sequence at the end is invalid.
    EXPECT_EQ(CodePageToText(QByteArray("ok\0rest", 7), CodePage::Utf8, 0), "ok");
    EXPECT_EQ(CodePageToText(QByteArray("ok\xC3"), CodePage::Utf8, 0), QString("ok") + QChar(0xFFFD));
    EXPECT_EQ(DecodeAnsiAsUtf8(QString()), QString());
    // An unknown code page fails in both directions with Failure rather than returning empty text.
    EXPECT_THROW(TextToCodePage(text, 4242, 0), Failure);
    EXPECT_THROW(CodePageToText("x", 4242, 0), Failure);
}
