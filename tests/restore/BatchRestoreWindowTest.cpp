// The window's batch restore over the main window's grids.
#include "BatchRestoreFixture.h"

#include "ScriptedRestoreUi.h"
#include "platform/SqliteDb.h"
#include "shell/BatchRestoreWindow.h"
#include "shell/SubscriberViews.h"
#include "shell/TableGrid.h"

#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QTableView>

namespace dw::test {
namespace {

// The window's batch: the main window's grids filled from the imported store, two of three rows
// selected, the dialogs answered from a script.
class BatchRestoreInTheWindow : public BatchRestoreTest {
public:
    void SetUp() override
    {
        BatchRestoreTest::SetUp();
        designMessageGrid(gridMessages, &messageTable);
        ctx().cnRemoteDB = directory.connect();
        ctx().remoteServerName = QStringLiteral("127.0.0.1");
        ctx().settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), server->port());
        rsUsers = SqliteDb(ctx().MessageStoreConnectString).query("SELECT Alias, DisplayName, SMTPAddress FROM Users");
        FillSubscriberGrid(ctx(), rsUsers, {gridSubscribers, gridMessages, &owners, &count});
        ui.choice = {false, target.objectId, target.smtpAddress, target.displayName};
        batch.setUi(&ui);
    }
    int rowOf(const QString& id)
    {
        for (int row = 1; row < gridMessages.RowCount(); ++row)
            if (gridMessages.CellProperty(Grid::CellText, row, gridMessages.ColumnIndexOfKey("MessageObjectID")) == id)
                return row;
        return -1;
    }
    void select(const QStringList& ids)
    {
        messageTable.clearSelection();
        for (const QString& id : ids)
            messageTable.selectionModel()->select(messageTable.model()->index(rowOf(id) - 1, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QMainWindow window;
    QTableView subscriberTable, messageTable;
    TableGrid gridSubscribers{&subscriberTable}, gridMessages{&messageTable};
    QLabel owners, count;
    RecordSet rsUsers;
    ScriptedRestoreUi ui;
    BatchRestoreWindow batch{ctx(), &window, gridMessages, gridSubscribers};
};

TEST_F(BatchRestoreInTheWindow, RestoresTheSelectedRowsOnceAndMarksThemWhileTheCurrentRowStays)
{
    ASSERT_EQ(gridMessages.RowCount(), 4);
    gridMessages.setCurrentRow(rowOf(Two));
    select({Three, One});
    EXPECT_EQ(gridMessages.CurrentRow(), rowOf(Two));

    batch.restoreSelectedMessages();
    // First what the batch is about, before any login; then the documented confirmation and report.
    ASSERT_EQ(tc.dialogs.shown.size(), 3);
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 2 selected messages of Ann Owner (ann@corp.example)?"))
        << tc.dialogs.shown[0].text.toStdString();
    tc.dialogs.shown.removeFirst();
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 2 message(s) with "));
    EXPECT_EQ(tc.dialogs.shown[1].text,
              "Restore to Jane Doe <jdoe@convox.example>: 2 sent, 0 skipped (already restored), 0 failed.");
    EXPECT_EQ(ui.captions, QStringList{"Select Subscriber as a Recipient"});
    EXPECT_EQ(server->received().size(), 2);
    EXPECT_EQ(gridMessages.CurrentRow(), rowOf(Two));
    EXPECT_EQ(messageTable.model()->columnCount(), 14);
    for (const QString& id : InArrivalOrder) {
        const QModelIndex cell = messageTable.model()->index(rowOf(id) - 1, 1);
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().startsWith("Restored to jdoe@convox.example on 127.0.0.1, "), id != Two) << id.toStdString();
    }

    // The same selection again: the confirmation counts them as restored, Yes skips them.
    tc.dialogs.shown.clear();
    tc.dialogs.answers = {MsgAnswer::Ok, MsgAnswer::Yes};
    batch.restoreSelectedMessages();
    ASSERT_EQ(tc.dialogs.shown.size(), 3);
    tc.dialogs.shown.removeFirst();
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.contains("2 of them already went to this subscriber"));
    EXPECT_EQ(tc.dialogs.shown[1].text,
              "Restore to Jane Doe <jdoe@convox.example>: 0 sent, 2 skipped (already restored), 0 failed.");
    EXPECT_EQ(server->received().size(), 2);

    // All of the owner's messages, cancelled at the confirmation: nothing goes out.
    tc.dialogs.shown.clear();
    tc.dialogs.answers = {MsgAnswer::Ok, MsgAnswer::Cancel};
    batch.restoreAllMessagesOfOwner();
    ASSERT_EQ(tc.dialogs.shown.size(), 2);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore all 3 messages of Ann Owner (ann@corp.example)?"))
        << tc.dialogs.shown[0].text.toStdString();
    tc.dialogs.shown.removeFirst();
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 3 message(s) with "));
    EXPECT_EQ(server->received().size(), 2);
}

TEST_F(BatchRestoreInTheWindow, SaysWhatTheBatchWillDoBeforeAnyLoginAndCancelAsksNothingMore)
{
    // Not logged in yet: cancelling the first question leaves the login and the target search unasked.
    ctx().cnRemoteDB.reset();
    select({One});
    tc.dialogs.answers = {MsgAnswer::Cancel};
    batch.restoreSelectedMessages();
    ASSERT_EQ(tc.dialogs.shown.size(), 1);
    EXPECT_EQ(tc.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(tc.dialogs.shown[0].text.startsWith("Restore 1 selected message of Ann Owner (ann@corp.example)?"));
    EXPECT_EQ(ui.logins, 0);
    EXPECT_TRUE(ui.captions.isEmpty());
    EXPECT_TRUE(server->received().isEmpty());

    // An owner without a display name is named by the address; large counts are written as numbers are.
    EXPECT_EQ(BatchRestoreWindow::batchIntentText(50025, true, "", "ann@corp.example").section('\n', 0, 0),
              "Restore all " + QLocale().toString(50025) + " messages of ann@corp.example?");
}

} // namespace
} // namespace dw::test
