/*
 * Exercises the subscriber search dialog, mostly against a FakeDirectoryConnection that records
 * each statement with its bound values and answers vw_Subscriber with two primed rows. The fixture
 * makes the fake the context's remote connection before building and showing the dialog. search()
 * fills the text box and calls the search handler directly. Tests then compare what the fake was
 * sent, how the grid laid out the answer, the message boxes recorded by the test context, and the
 * result fields and flags left by OK, double-click, Cancel, Escape and the close box. The last
 * test swaps the fake for a real SQLite database reached over ODBC.
 */
#include "shell/frmSearchForSubscriber.h"

#include "FakeDirectoryConnection.h"
#include "SqliteOdbc.h"
#include "TestContext.h"
#include "platform/SqliteDb.h"
#include "remote/OdbcConnection.h"

#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// Every search is expected to send exactly this text followed by its condition, so spacing and
// column spelling, CallHandlerOBjectID included, must match what the dialog builds character for
// character.
const QString Select = QStringLiteral(
    "SELECT Alias, DisplayName, DtmfAccessId, FirstName, LastName, ObjectID, CallHandlerOBjectID, SMTPAddress "
    "FROM vw_Subscriber");
const QStringList SubscriberFields = {"Alias", "DisplayName", "DtmfAccessId", "FirstName", "LastName",
                                      "ObjectID", "CallHandlerOBjectID", "SMTPAddress"};
// Grid row 0 is the caption row, so the first entry lands in grid row 1 and the second in grid row
// 2; the tests that pick a subscriber read their expected values from these rows.
const QList<QVariantList> Subscribers = {
    {"jsmith", "John Smith", "2101", "John", "Smith", "obj-js-0001", "ch-js-0001", "jsmith@vm.example"},
    {"asmit", "Anna Smit", "2102", "Anna", "Smit", "obj-as-0002", "ch-as-0002", "asmit@vm.example"},
};

class SearchDialog : public ::testing::Test {
protected:
    // application() runs first so a QApplication exists before any widget; the fake is installed
    // and primed before the dialog is built from tc.ctx.
    SearchDialog()
    {
        application();
        tc.ctx.cnRemoteDB = fake;
        fake->answer("vw_Subscriber", SubscriberFields, Subscribers);
        dialog = std::make_unique<frmSearchForSubscriber>(tc.ctx);
        dialog->show();
    }

    // Calls the handler rather than clicking the button, so each call is one search and, as the
    // tests check, one statement sent.
    void search(const QString& text)
    {
        dialog->txtSearchString->setText(text);
        dialog->cmdSearch_Click();
    }

    // The grid counts its caption row as row 0 while the view's model holds data rows only, so
    // grid row 2 is model row 1; returns the centre of that row's first cell for QTest mouse
    // events.
    QPoint centreOfRow(int gridRow) const
    {
        QTableView* table = dialog->myGridTable;
        return table->visualRect(table->model()->index(gridRow - 1, 0)).center();
    }

    TestContext tc{false};
    std::shared_ptr<FakeDirectoryConnection> fake = std::make_shared<FakeDirectoryConnection>();
    std::unique_ptr<frmSearchForSubscriber> dialog;
};

} // namespace

// Each case maps an option and a text to a condition and a bound value. A * becomes %, while _ and
// ? pass through and spaces are kept. Name searches are lower-cased but extensions keep their
// case, so "Jo*n*" by first name binds "jo%n%" while "AB*" by extension binds "AB%". A text that
// is "*" or starts with "*", as "*smith" does, sends no WHERE and binds nothing. Empty text still
// binds an empty string.
TEST_F(SearchDialog, SendsTheSearchTextAsABoundValue)
{
    struct Case {
        QRadioButton* frmSearchForSubscriber::*option;
        QString text;
        QString condition; // empty: no condition, nothing bound
        QString bound;
    };
    const QList<Case> cases = {
        {&frmSearchForSubscriber::optSearchByLastName, "smi*", " WHERE  fn_tolower(LastName) LIKE ?", "smi%"},
        {&frmSearchForSubscriber::optSearchByLastName, "SMI*", " WHERE  fn_tolower(LastName) LIKE ?", "smi%"},
        {&frmSearchForSubscriber::optSearchByFirstName, "Jo*n*", " WHERE  fn_tolower(FirstName) LIKE ?", "jo%n%"},
        {&frmSearchForSubscriber::optSearchByAlias, "J_Sm?th", " WHERE  fn_tolower(Alias) LIKE ?", "j_sm?th"},
        {&frmSearchForSubscriber::optSearchByLastName, " O'Brien ", " WHERE  fn_tolower(LastName) LIKE ?", " o'brien "},
        {&frmSearchForSubscriber::optSearchByExtension, "12*", " WHERE  DTMFAccessID LIKE ?", "12%"},
        {&frmSearchForSubscriber::optSearchByExtension, "AB*", " WHERE  DTMFAccessID LIKE ?", "AB%"},
        {&frmSearchForSubscriber::optSearchByLastName, "", " WHERE  fn_tolower(LastName) LIKE ?", ""},
        {&frmSearchForSubscriber::optSearchByAlias, "*", "", ""},
        {&frmSearchForSubscriber::optSearchByExtension, "*smith", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " by " + (dialog.get()->*c.option)->text().toStdString());
        (dialog.get()->*c.option)->setChecked(true);
        // Cleared for each case so that sent[0] is this case's one statement.
        fake->sent.clear();
        search(c.text);
        ASSERT_EQ(fake->sent.size(), 1);
        EXPECT_EQ(fake->sent[0].statement, Select + c.condition);
        if (c.condition.isEmpty()) {
            EXPECT_TRUE(fake->sent[0].params.isEmpty());
        } else {
            ASSERT_EQ(fake->sent[0].params.size(), 1);
            const QString bound = fake->sent[0].params[0].toString();
            EXPECT_EQ(bound, c.bound);
            EXPECT_FALSE(bound.isNull()); // '' rather than NULL
        }
    }
}

// Before any search the grid holds only its caption row, so RowCount is 1, and the last-name
// option is the default.
TEST_F(SearchDialog, OpensWithLastNameSelectedAndAnEmptyGrid)
{
    EXPECT_EQ(dialog->windowTitle(), "Subscriber Search");
    EXPECT_EQ(dialog->Frame1->title(), "Search By");
    EXPECT_TRUE(dialog->optSearchByLastName->isChecked());
    EXPECT_EQ(dialog->myGrid().RowCount(), 1);
    EXPECT_FALSE(dialog->bCancelHit);
}

// Both searches run with grid row 0 current. The second must replace the first one's rows rather
// than add to them, giving 3 rows: the caption row plus two subscribers. Row 0 carries captions
// that can differ from the keys, as DtmfAccessId shows "Extension" and ObjectID is keyed
// SubscriberObjectID. The last three columns are hidden.
TEST_F(SearchDialog, LaysTheResultOutWithCaptionsKeysAndHiddenIds)
{
    dialog->myGrid().setCurrentRow(0);
    search("*");
    search("smi*"); // a second search replaces the first one's rows
    Grid& grid = dialog->myGrid();
    const QStringList captions = {"Alias", "Display Name", "Extension", "First Name", "Last Name",
                                  "ObjectID", "CallHandlerOBjectID", "SMTPAddress"};
    const QStringList keys = {"Alias", "DisplayName", "Extension", "FirstName", "LastName",
                              "SubscriberObjectID", "CallHandlerObjectID", "SMTPAddress"};
    ASSERT_EQ(grid.ColumnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.CellProperty(Grid::CellText, 0, c).toString(), captions[c]);
        EXPECT_EQ(grid.ColumnKey(c), keys[c]);
        EXPECT_EQ(grid.ColumnHidden(c), c >= 5);
    }
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 2, grid.ColumnIndexOfKey("SubscriberObjectID")).toString(), "obj-as-0002");
    EXPECT_EQ(grid.CurrentRow(), 0);
    EXPECT_EQ(grid.DrawMode(), Grid::DrawOn);
}

// The first search fills the grid; the second goes through a failing connection installed after
// the dialog was built. So the test relies on the dialog using tc.ctx's connection at search time.
// The rows are cleared but the column layout stays, drawing is turned back on and no message box
// is shown.
TEST_F(SearchDialog, AFailedSearchLeavesOnlyTheHeaderRowAndSaysNothing)
{
    search("*");
    auto failing = std::make_shared<FakeDirectoryConnection>();
    failing->fail("vw_Subscriber", -201, "A syntax error has occurred.");
    tc.ctx.cnRemoteDB = failing;
    search("smi*");
    EXPECT_EQ(dialog->myGrid().RowCount(), 1);
    EXPECT_EQ(dialog->myGrid().ColumnIndexOfKey("SubscriberObjectID"), 5);
    EXPECT_EQ(dialog->myGrid().DrawMode(), Grid::DrawOn);
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
}

// Right after a search no data row is current, so OK shows one message box, keeps the dialog open
// and leaves strObjectID empty.
TEST_F(SearchDialog, OkRightAfterASearchAsksForARow)
{
    search("*");
    dialog->cmdOK_Click();
    EXPECT_EQ(tc.dialogs.texts(), QStringList{"No subscriber selected"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->strObjectID.isEmpty());
}

// A double-click on a header section must do nothing. A click and a double-click on grid row 2
// accept the dialog and copy the second subscriber into every result field, including those from
// hidden columns.
TEST_F(SearchDialog, DoubleClickPicksADataRowAndIgnoresTheHeader)
{
    search("*");
    QTableView* table = dialog->myGridTable;
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 5, header->height() / 2));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centreOfRow(2));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centreOfRow(2));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->bCancelHit);
    EXPECT_EQ(dialog->strObjectID, "obj-as-0002");
    EXPECT_EQ(dialog->strCallHandlerObjectID, "ch-as-0002");
    EXPECT_EQ(dialog->strDisplayName, "Anna Smit");
    EXPECT_EQ(dialog->strAlias, "asmit");
    EXPECT_EQ(dialog->strDTMFAccessID, "2102");
    EXPECT_EQ(dialog->strSMTPAddress, "asmit@vm.example");
}

// Three dialogs share tc.ctx. Cancel and Escape both set bCancelHit and hide the dialog. Closing
// through the close box leaves bCancelHit false and takes no row, even with row 0 current.
TEST_F(SearchDialog, CancelAndEscapeSetCancelHitButTheCloseBoxDoesNot)
{
    search("*");
    dialog->cmdCancel->click();
    EXPECT_TRUE(dialog->bCancelHit);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());

    frmSearchForSubscriber escaped(tc.ctx);
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_TRUE(escaped.bCancelHit);
    EXPECT_FALSE(escaped.isVisible());

    frmSearchForSubscriber closed(tc.ctx);
    closed.show();
    closed.myGrid().setCurrentRow(0);
    closed.close();
    EXPECT_FALSE(closed.bCancelHit);
    EXPECT_TRUE(closed.strObjectID.isEmpty());
}

// This fake answers only the first five columns, so OK on grid row 1 cannot read ObjectID,
// CallHandlerOBjectID or SMTPAddress. Each failure shows the same report, three in all, yet the
// readable fields are still set and the dialog is accepted.
TEST_F(SearchDialog, OkReportsEachUnreadableResultAndStillCloses)
{
    auto partial = std::make_shared<FakeDirectoryConnection>();
    partial->answer("vw_Subscriber", SubscriberFields.mid(0, 5), {Subscribers[0].mid(0, 5)});
    tc.ctx.cnRemoteDB = partial;
    search("*");
    dialog->myGrid().setCurrentRow(1);
    dialog->cmdOK_Click();
    const QString report = "Error 381 (Subscript out of range) in procedure cmdOK_Click of Form frmSearchForSubscriber";
    EXPECT_EQ(tc.dialogs.texts(), QStringList({report, report, report}));
    EXPECT_EQ(dialog->strDisplayName, "John Smith");
    EXPECT_EQ(dialog->strDTMFAccessID, "2101");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Return in the search box runs a search and leaves the dialog open instead of accepting it.
TEST_F(SearchDialog, EnterInTheSearchBoxSearches)
{
    dialog->txtSearchString->setText("smi*");
    QTest::keyClick(dialog->txtSearchString, Qt::Key_Return);
    ASSERT_EQ(fake->sent.size(), 1);
    EXPECT_EQ(fake->sent[0].params, QVariantList{"smi%"});
    EXPECT_TRUE(dialog->isVisible());
}

// Goes through the real ODBC driver with VARCHAR, CHAR and TEXT columns, and checks that accented
// names reach the grid and the result fields unchanged.
TEST(SearchDialogOverOdbc, ShowsNamesAsTheDriverDeliversThem)
{
    application();
    TestContext tc(false);
    const QString dbFile = tc.dir.filePath("directory.db");
    QFile(dbFile).open(QIODevice::WriteOnly);
    {
        SqliteDb db(dbFile);
        db.exec("CREATE TABLE vw_Subscriber (Alias VARCHAR(30), DisplayName VARCHAR(60), DtmfAccessId VARCHAR(20), "
                "FirstName CHAR(30), LastName TEXT, ObjectID VARCHAR(40), CallHandlerOBjectID VARCHAR(40), SMTPAddress TEXT)");
        db.run("INSERT INTO vw_Subscriber VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {"psmithers", "Patricia Smithers-\u00D8deg\u00E5rd", "31455", "Ren\u00E9e", "Smithers-\u00D8deg\u00E5rd",
                "obj-ps-0003", "ch-ps-0003", "ps@vm.example"});
    }
    tc.ctx.cnRemoteDB = std::make_shared<OdbcConnection>(sqliteOdbcConnectString(dbFile));

    frmSearchForSubscriber dialog(tc.ctx);
    dialog.txtSearchString->setText("*");
    dialog.cmdSearch_Click();
    Grid& grid = dialog.myGrid();
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 1, grid.ColumnIndexOfKey("DisplayName")).toString(),
              "Patricia Smithers-\u00D8deg\u00E5rd");
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 1, grid.ColumnIndexOfKey("FirstName")).toString(), "Ren\u00E9e");
    EXPECT_EQ(grid.CellProperty(Grid::CellText, 1, grid.ColumnIndexOfKey("LastName")).toString(), "Smithers-\u00D8deg\u00E5rd");

    grid.setCurrentRow(1);
    dialog.cmdOK_Click();
    EXPECT_EQ(dialog.strDisplayName, "Patricia Smithers-\u00D8deg\u00E5rd");
    EXPECT_EQ(dialog.strObjectID, "obj-ps-0003");
}
