// The main window as a user meets it with a backup open: the message grid's context menu, what the
// single-message commands take when no row is selected, Tab from control to control, the status bar.
#include "shell/MainWindow.h"
#include "shell/MessageActions.h"

#include "DumpFixture.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

namespace {

// A window that opened a backup of two owners, Ann's two messages listed.
class OpenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.dialogs.files.push_back(writeBackup(
            t, "week10.tar",
            dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First"},
                    {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second"},
                    {"0000000003CCCC", "\"Ann Owner\" <ann@corp.example>", "Third"}})));
        window.Form_Load();
        t.dialogs.shown.clear(); // the import's summary
        window.show();
        window.activateWindow();
        ASSERT_EQ(window.gridMessages().RowCount(), 3);
    }
    QPoint rowCentre(int row) const
    {
        return window.gridMessagesTable->visualRect(window.gridMessagesTable->model()->index(row - 1, 1)).center();
    }

    QApplication& app = application();
    TestContext t;
    frmMain window{t.ctx};
};

TEST_F(OpenWindow, TheMessageGridsContextMenuOffersPlayExportAndBothBatchRestores)
{
    QWidget* viewport = window.gridMessagesTable->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, rowCentre(1), viewport->mapToGlobal(rowCentre(1)));
    QApplication::sendEvent(viewport, &click);
    ASSERT_TRUE(window.mnuMessageGrid->isVisible());
    QStringList entries;
    for (QAction* entry : window.mnuMessageGrid->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(entries, (QStringList{"Play", "&Export messages...", "-", "Restore &selected messages\u2026",
                                    "Restore &all messages of this owner\u2026"}));
    window.mnuMessageGrid->hide();
}

TEST_F(OpenWindow, WithNoRowSelectedExtractRestoreAndPlaySayThatAMessageMustBeSelected)
{
    QWidget* viewport = window.gridMessagesTable->viewport();
    ASSERT_EQ(window.gridMessages().CurrentRow(), 1);
    // Ctrl+click on the selected row takes it out of the selection; the focus frame stays on it.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowCentre(1));
    ASSERT_TRUE(window.gridMessagesTable->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(window.gridMessagesTable->currentIndex().row(), 0);
    EXPECT_EQ(window.gridMessages().CurrentRow(), 0);

    window.cmdExtractWAVFile->click();
    window.cmdRestoreMessages->click();
    window.messageActions().cmdPlayMessage->click();
    EXPECT_EQ(t.dialogs.texts(), (QStringList{"You must selecte a message to extract",
                                              "You must select a message to restore first",
                                              "You must select a message to play"}));

    // A plain click selects a row again, and it is the current one.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    EXPECT_EQ(window.gridMessages().CurrentRow(), 2);
}

TEST_F(OpenWindow, TabGoesFromControlToControlNotFromCellToCell)
{
    QApplication::setActiveWindow(&window);
    window.gridSubscribersTable->setFocus();
    const auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    QStringList visited{focused()};
    for (int step = 0; step < 9 && QApplication::focusWidget(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focused();
    }
    QStringList expected{"gridSubscribers", "txtMessageFilter", "dateFilterFrom", "dateFilterTo", "cmdMessagesMenu",
                         "gridMessages",    "cmdExtractWAVFile", "cmdRestoreMessages"};
    // Play sits between Restore and Exit when the window is wide enough for it.
    if (window.messageActions().cmdPlayMessage->isVisible())
        expected << "cmdPlayMessage";
    expected << "cmdExit";
    EXPECT_EQ(visited.mid(0, expected.size()), expected);
}

TEST_F(OpenWindow, TheStatusBarNamesTheOpenBackupWhileTheCaptionStaysTheDocumentedOne)
{
    EXPECT_EQ(window.windowTitle(), "Dredgewell");
    const QString status = window.lblOpenBackup->text();
    EXPECT_TRUE(status.startsWith("Backup: week10.tar   Made: ")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("   Messages: 3   Owners: 2")) << status.toStdString();
    EXPECT_TRUE(window.lblOpenBackup->isVisible());
}

} // namespace
