// Opening backups in the window: one backup everywhere, the progress window over the main window.
#include "shell/ProgressWindow.h"
#include "shell/MainWindow.h"

#include "DumpFixture.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

using namespace dw;
using namespace dw::test;

TEST(FormLoad, AStoreCopyThatFailsLeavesTheWindowOnOneBackupEverywhere)
{
    application();
    TestContext t;
    frmMain window(t.ctx);
    const QString first = writeBackup(t, "first.tar", threeMessagesOfTwoOwners());
    t.dialogs.files.push_back(first);
    window.Form_Load();
    ASSERT_EQ(window.gridSubscribers().RowCount(), 3);
    const QString firstStore = t.ctx.MessageStoreConnectString;

    // A folder where the second backup's store would go: the old store cannot be removed nor the
    // template copied there (as a locked or unwritable store would refuse it).
    ASSERT_TRUE(QDir().mkpath(t.appFolder() + "/MessageMDBs/second.tar.MDB"));
    t.dialogs.files.push_back(writeBackup(t, "second.tar", dumpOf({{"0000000009ZZZZ", "\"Zed\" <zed@corp.example>", "Z"}})));
    t.dialogs.shown.clear();
    window.mnuOpenDB->trigger();
    ASSERT_FALSE(t.dialogs.texts().isEmpty());
    EXPECT_TRUE(t.dialogs.texts().last().contains("in procedure StartNewMessageFile")) << t.dialogs.texts().last().toStdString();

    // The grids, the backup path and the store all stay on the first backup.
    EXPECT_EQ(t.ctx.BackupTarPath, first);
    EXPECT_EQ(t.ctx.MessageStoreConnectString, firstStore);
    TableGrid& owners = window.gridSubscribers();
    ASSERT_EQ(owners.RowCount(), 3);
    // A click on the other owner lists that owner's messages from the store the grid shows.
    const int bob = owners.RowWithText(owners.ColumnIndexOfKey("SMTPAddress"), "bob@corp.example");
    ASSERT_GE(bob, 1);
    owners.setCurrentRow(bob);
    EXPECT_EQ(window.gridMessages().RowCount(), 2);
    EXPECT_EQ(window.txtMessageCount->text(), "1");
}

TEST(frmSplash, OpensOverTheMainWindowAndWhollyOnTheScreen)
{
    application();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget mainWindow;
    frmSplash splash;
    mainWindow.setGeometry(available.left() + 100, available.top() + 80, 500, 300);
    splash.placeOver(&mainWindow);
    EXPECT_LE((splash.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);

    // A main window reaching past the screen's corner: the progress window stays wholly visible.
    mainWindow.setGeometry(available.right() - 100, available.bottom() - 50, 500, 300);
    splash.placeOver(&mainWindow);
    EXPECT_TRUE(available.contains(splash.frameGeometry())) << splash.frameGeometry().x() << "," << splash.frameGeometry().y();
}
