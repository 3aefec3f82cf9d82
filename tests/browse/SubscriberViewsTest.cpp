/*
 * Tests how the main window fills its owner grid from the store's Users rows, and its message grid
 * with the messages of the owner row that is current. Each test builds a ViewsFixture, which
 * starts from an empty store, inserts owners and messages with SQL, then hands the Users rows to
 * the form's rsUsers and calls FillSubscriberGrid. Row 0 of each grid holds the captions, so data
 * starts at row 1, and message cells are read by column key rather than by position. Changing the
 * current row of the owner grid is what reloads the message grid.
 */
#include "shell/SubscriberViews.h"

#include "platform/Grid.h"
#include "platform/SqliteDb.h"
#include "shell/MainWindow.h"

#include "TestContext.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

namespace {

// One row for the Messages table. Only these fields vary between messages; addMessage fixes or
// derives the rest. read and urgent go into the Read and PriorityUrgent columns.
struct Message {
    QString to;
    QString objectId;
    QString subject;
    bool read = false;
    bool urgent = false;
};

// A message store made from the shipped template, holding the given owners and messages.
class ViewsFixture {
public:
    ViewsFixture()
    {
        // useEmptyStore gives the path of a fresh store. Every later insert and query of the
        // fixture opens that path again.
        storePath = t.useEmptyStore();
    }

    void addOwner(const QString& alias, const QString& address)
    {
        // Each owner's display name is built from its alias, so alias amy gives "amy Display".
        // Owners are listed in the order they were inserted.
        SqliteDb(storePath).run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES (?, ?, ?)",
                                {alias, alias + " Display", address});
    }
    void addMessage(const Message& m)
    {
        // Sender, arrival time and caller number are the same for every message,
        // SensitivityPrivate is always 0 and IsSecure always 1. The display name and message id
        // are derived from the object id: AAAAAAAAAA01 gives "To AAAAAAAAAA01" and
        // "<AAAAAAAAAA01@server>", which the checks of hidden columns rely on.
        SqliteDb(storePath).run(
            "INSERT INTO Messages (ToAddress, ToDisplayName, MessageObjectID, FromAddress, FromDisplayName, ArrivalTime,"
            " MessageID, CallerANI, Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure)"
            " VALUES (?, ?, ?, 'from@x.example', 'Sender', '2024-03-05 14:07:09', ?, '5551234', ?, ?, ?, 0, 1)",
            {m.to, "To " + m.objectId, m.objectId, "<" + m.objectId + "@server>", m.subject, m.read, m.urgent});
    }
    void fill()
    {
        // The Users table is queried again on every fill, so a fill after the table changes shows
        // its new contents, as ABackupWithoutOwnersListsNothing relies on.
        window.form().rsUsers = SqliteDb(storePath).query("SELECT Alias, DisplayName, SMTPAddress FROM Users");
        window.FillSubscriberGrid();
    }

    QString cell(int row, const char* key) const
    {
        Grid& g = window.gridMessages();
        // The column is found by its key and CellText gives the text shown in that cell.
        return g.CellProperty(Grid::CellText, row, g.ColumnIndexOfKey(key)).toString();
    }
    int checked(int row, const char* key) const
    {
        Grid& g = window.gridMessages();
        // CellChecked gives the check state as an int; these tests expect 1 for set and 0 for
        // clear.
        return g.CellProperty(Grid::CellChecked, row, g.ColumnIndexOfKey(key)).toInt();
    }
    QStringList listedIds() const
    {
        QStringList ids;
        // Starts at row 1 to skip the caption row, so a grid holding only captions gives an empty
        // list.
        for (int row = 1; row < window.gridMessages().RowCount(); ++row)
            ids.append(cell(row, "MessageObjectID"));
        return ids;
    }
    QString messageCount() const { return window.txtMessageCount->text(); }

    // Members are initialised in declaration order, so the application exists before the window
    // member below is built.
    QApplication& app = test::application();
    TestContext t;
    // mutable lets the const readers above reach the window's grid accessors.
    mutable frmMain window{t.ctx};
    QString storePath;
};

} // namespace

TEST(SubscriberViews, MessageGridHasItsDesignedColumns)
{
    ViewsFixture f;
    Grid& g = f.window.gridMessages();
    // Each of the 14 columns is checked against the MessageColumns table at the same index: its
    // key, its row-0 caption and whether it is hidden.
    ASSERT_EQ(g.ColumnCount(), 14);
    // Only these five keys may be hidden; every other column must be shown.
    const QStringList hidden = {"Selected", "MessageID", "ToAddress", "ToDisplayName", "MessageObjectID"};
    for (int c = 0; c < 14; ++c) {
        const QString key = QString::fromLatin1(MessageColumns[c].key);
        EXPECT_EQ(g.ColumnIndexOfKey(key), c);
        EXPECT_EQ(g.CellProperty(Grid::CellText, 0, c).toString(), QString::fromLatin1(MessageColumns[c].caption));
        EXPECT_EQ(g.ColumnHidden(c), hidden.contains(key)) << key.toStdString();
    }
    // This caption is also checked by key, apart from the table.
    EXPECT_EQ(g.CellProperty(Grid::CellText, 0, g.ColumnIndexOfKey("IsSecure")).toString(), "Secure");
    // The caller number column is expected to be 1395 / 15 wide, which integer division makes 93
    // pixels.
    EXPECT_EQ(f.window.gridMessagesTable->columnWidth(g.ColumnIndexOfKey("CallerANI")), 1395 / 15);
}

TEST(SubscriberViews, FillListsOwnersAndTheFirstOwnersMessagesWithEveryField)
{
    ViewsFixture f;
    f.addOwner("obrien", "o'brien@x.example");
    f.addOwner("amy", "amy@x.example");
    f.addMessage({"o'brien@x.example", "AAAAAAAAAA01", "first", true, false});
    // A message of the other owner, which must not appear in the first owner's list.
    f.addMessage({"amy@x.example", "BBBBBBBBBB01", "other owner"});
    f.addMessage({"O'Brien@X.example", "AAAAAAAAAA02", "second", false, true}); // same owner, other case
    f.fill();

    Grid& owners = f.window.gridSubscribers();
    EXPECT_EQ(f.window.txtObjectCount->text(), "2");
    // Three rows: the caption row and the two owners, in insertion order.
    ASSERT_EQ(owners.RowCount(), 3);
    EXPECT_EQ(owners.ColumnIndexOfKey("SMTPAddress"), 2);
    EXPECT_EQ(owners.CellProperty(Grid::CellText, 1, 2).toString(), "o'brien@x.example");
    // The first owner row is current after the fill, which is why that owner's messages are the
    // ones listed.
    EXPECT_EQ(owners.CurrentRow(), 1);

    // The address with a quote lists its owner's messages, in the store's order.
    EXPECT_EQ(f.listedIds(), (QStringList{"AAAAAAAAAA01", "AAAAAAAAAA02"}));
    EXPECT_EQ(f.messageCount(), "2");
    // Hidden columns carry the record's values for the extraction and the restore.
    EXPECT_EQ(f.cell(1, "MessageID"), "<AAAAAAAAAA01@server>");
    EXPECT_EQ(f.cell(2, "ToAddress"), "O'Brien@X.example");
    EXPECT_EQ(f.cell(1, "ToDisplayName"), "To AAAAAAAAAA01");
    // The Selected column shows the text xxx, with its box unchecked.
    EXPECT_EQ(f.cell(1, "Selected"), "xxx");
    EXPECT_EQ(f.checked(1, "Selected"), 0);
    EXPECT_EQ(f.cell(1, "ArrivalTime"), "2024-03-05 14:07:09");
    EXPECT_EQ(f.cell(1, "Subject"), "first");
    EXPECT_EQ(f.cell(1, "CallerANI"), "5551234");
    EXPECT_EQ(f.cell(1, "FromDisplayName"), "Sender");
    // Row 1 was stored read and not urgent; private 0 and secure 1 come from addMessage.
    EXPECT_EQ((QList<int>{f.checked(1, "Read"), f.checked(1, "PriorityUrgent"), f.checked(1, "SensitivityPrivate"),
                          f.checked(1, "IsSecure")}),
              (QList<int>{1, 0, 0, 1}));
    // Row 2 was stored unread and urgent, so each row's flags follow its own record.
    EXPECT_EQ(f.checked(2, "Read"), 0);
    EXPECT_EQ(f.checked(2, "PriorityUrgent"), 1);
}

TEST(SubscriberViews, AnOwnersMessagesInEveryLetterCaseOfItsAddress)
{
    // Stores made before addresses were folded beyond A-Z (and before the version was recorded) still open.
    for (const bool olderStore : {false, true}) {
        // Names the store a failure came from, since both passes run the same checks.
        SCOPED_TRACE(olderStore ? "older store" : "store from the template");
        ViewsFixture f;
        // The older store gets NOCASE indexes on both address columns and user_version 0. SQLite's
        // NOCASE folds only the ASCII letters, so it cannot match ë with Ë or Å with å.
        if (olderStore)
            SqliteDb(f.storePath)
                .exec("CREATE INDEX MessagesByToAddress ON Messages (ToAddress COLLATE NOCASE);"
                      "CREATE UNIQUE INDEX UsersBySMTPAddress ON Users (SMTPAddress COLLATE NOCASE);"
                      "PRAGMA user_version = 0;");
        f.addOwner("zoe", "zo\u00EB.\u00C5berg@x.example");
        f.addMessage({"zo\u00EB.\u00C5berg@x.example", "ZZZZZZZZZZ01", "small"});
        f.addMessage({"other@x.example", "OOOOOOOOOO01", "other"});
        // The same address with the case of every letter flipped, including letters outside A-Z;
        // it must be listed with the first message, and the other address must not.
        f.addMessage({"ZO\u00CB.\u00E5BERG@X.EXAMPLE", "ZZZZZZZZZZ02", "capitals"});
        f.fill();
        EXPECT_EQ(f.listedIds(), (QStringList{"ZZZZZZZZZZ01", "ZZZZZZZZZZ02"}));
        // An empty list of dialogs shows that neither store reported an error while loading.
        EXPECT_TRUE(f.t.dialogs.shown.isEmpty()) << f.t.dialogs.texts().join('\n').toStdString();
    }
}

TEST(SubscriberViews, PickingAnOwnerReloadsItsMessages)
{
    ViewsFixture f;
    f.addOwner("bob", "bob@x.example");
    f.addOwner("amy", "amy@x.example"); // no messages
    f.addOwner("short", "a@b");         // too short to be looked up
    f.addOwner("carl", "carl@x.example");
    f.addMessage({"bob@x.example", "BBBBBBBBBB01", "b"});
    f.addMessage({"carl@x.example", "CCCCCCCCCC01", "c"});
    f.fill();
    Grid& owners = f.window.gridSubscribers();
    ASSERT_EQ(f.listedIds(), QStringList{"BBBBBBBBBB01"});

    // Row 4 is carl, the fourth owner, because row 0 is the caption row.
    owners.setCurrentRow(4);
    EXPECT_EQ(f.listedIds(), QStringList{"CCCCCCCCCC01"});
    EXPECT_EQ(f.messageCount(), "1");

    // An owner without messages: no row of another owner stays listed.
    owners.setCurrentRow(2);
    // Only the caption row is left.
    EXPECT_EQ(f.window.gridMessages().RowCount(), 1);
    EXPECT_EQ(f.messageCount(), "0");

    // Back to bob first, so the check below shows that the short address kept bob's list and did
    // not empty it as amy's would.
    owners.setCurrentRow(1);
    owners.setCurrentRow(3); // "a@b": nothing changes
    EXPECT_EQ(f.listedIds(), QStringList{"BBBBBBBBBB01"});
    EXPECT_EQ(f.messageCount(), "1");
    EXPECT_TRUE(f.t.dialogs.shown.isEmpty());
}

TEST(SubscriberViews, RowChangesDuringAFillDoNotLoad)
{
    ViewsFixture f;
    f.addOwner("bob", "bob@x.example");
    f.addOwner("carl", "carl@x.example");
    f.addMessage({"bob@x.example", "BBBBBBBBBB01", "b"});
    f.addMessage({"carl@x.example", "CCCCCCCCCC01", "c"});
    f.fill();
    Grid& owners = f.window.gridSubscribers();
    // While drawing is suspended, moving the current row must not load that owner's messages.
    owners.setDrawMode(Grid::DrawSuspended);
    owners.setCurrentRow(2);
    EXPECT_EQ(f.listedIds(), QStringList{"BBBBBBBBBB01"});
    owners.setDrawMode(Grid::DrawOn);
    // Row 2 is already current from the suspended change, so the row is moved away and back to
    // make it change again once drawing is on.
    owners.setCurrentRow(1);
    owners.setCurrentRow(2);
    EXPECT_EQ(f.listedIds(), QStringList{"CCCCCCCCCC01"});
}

TEST(SubscriberViews, ABackupWithoutOwnersListsNothing)
{
    ViewsFixture f;
    f.addOwner("bob", "bob@x.example");
    f.addMessage({"bob@x.example", "BBBBBBBBBB01", "b"});
    f.fill();
    // The owners are deleted after a first fill, so the second fill must clear rows that are
    // already listed.
    SqliteDb(f.storePath).exec("DELETE FROM Users");
    f.fill();
    // Both grids are left with only their caption rows, and both counts read 0.
    EXPECT_EQ(f.window.gridSubscribers().RowCount(), 1);
    EXPECT_EQ(f.window.txtObjectCount->text(), "0");
    EXPECT_EQ(f.window.gridMessages().RowCount(), 1);
    EXPECT_EQ(f.messageCount(), "0");
}

TEST(SubscriberViews, AStoreThatCannotBeReadIsReportedByLoadMessages)
{
    ViewsFixture f;
    f.addOwner("bob", "bob@x.example");
    f.fill();
    // The store path now names a file that does not exist, so the next load of messages cannot
    // open it.
    f.t.ctx.MessageStoreConnectString = f.t.appFolder() + "/MessageMDBs/missing.MDB";
    // Row 0 and then row 1, so the current row changes and a load runs.
    f.window.gridSubscribers().setCurrentRow(0);
    f.window.gridSubscribers().setCurrentRow(1);
    // Exactly one dialog, whose text starts with the error number and ends with the procedure and
    // form names.
    ASSERT_EQ(f.t.dialogs.shown.size(), 1);
    EXPECT_TRUE(f.t.dialogs.shown[0].text.startsWith("Error 53 (Could not find file"));
    EXPECT_TRUE(f.t.dialogs.shown[0].text.endsWith(") in procedure LoadMessages of Form frmMain"));
    EXPECT_EQ(f.messageCount(), "0");
}
