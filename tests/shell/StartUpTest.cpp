/*
 * Tests of how the main window starts, ends and first presents itself, run against a TestContext
 * whose dialogs are scripted and recorded. Form_Load first checks that log data can be written,
 * then asks for a backup file; the tests stop at either point and read what was shown and asked.
 * Every way out goes through ShutDown, which writes the settings file, so several tests open that
 * file afterwards to see what was saved. The process end is caught either through exitStatusOf or
 * by replacing endProcess with a counter.
 */
#include "shell/MainWindow.h"

#include "TestContext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

using dw::test::application;
using dw::test::exitStatusOf;

namespace {
// Compared whole against the one dialog shown, so its wording must stay exactly as the window
// shows it.
const QString StartUpMessage = QStringLiteral(
    "Unable to create log file data under this applications install folder.  Make sure you are running as an account "
    "that can create files in this location.  If you are running on Vista, be sure to use the 'run as administrator' "
    "option when launching this tool.");
} // namespace

TEST(StartUp, FailingFileCheckShowsTheMessageAndEndsBeforeSettingsAreRead)
{
    application();
    TestContext t;
    // A plain file is made first so that the folders set below lie under it and cannot be created.
    QFile blocker(t.ctx.appFolder + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString settingsFile = t.ctx.settingsFile;
    t.ctx.appFolder += "/blocker/app"; // a folder under a file: nothing can be created there
    t.ctx.userFolder = t.ctx.appFolder + "/data";
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        // A left position stored before start; finding "0" later rather than "4500" shows
        // LoadSettings never ran.
        settings.setValue("Form/Left", "4500");
    }
    frmMain window(t.ctx);
    EXPECT_EQ(exitStatusOf([&] { window.Form_Load(); }), 1); // the program could not run
    EXPECT_EQ(t.dialogs.texts(), QStringList{StartUpMessage});
    // No file request means Form_Load stopped before the open dialog was reached.
    EXPECT_TRUE(t.dialogs.fileRequests.isEmpty());
    // The stored position was never applied: ShutDown saved the untouched one over it.
    QSettings settings(settingsFile, QSettings::IniFormat);
    EXPECT_EQ(settings.value("Form/Left").toString(), "0");
}

TEST(StartUp, AnInstalledProgramChecksAndWritesTheUsersDataFolderAndNothingBesideItself)
{
    application();
    TestContext t;
    // An installed layout: the program in prefix/bin with a share folder beside it, the user's
    // data in a separate home folder made writable beforehand.
    const QString prefix = t.ctx.appFolder + "/usr";
    QDir().mkpath(prefix + "/bin");
    QDir().mkpath(prefix + "/share/dredgewell");
    t.ctx.appFolder = prefix + "/bin";
    t.ctx.userFolder = t.dir.path() + "/home/.local/share/Dredgewell";
    ASSERT_TRUE(t.ctx.folders().makeWritableFolder());
    frmMain window(t.ctx);
    EXPECT_THROW(window.Form_Load(), ProcessEnded); // the first open dialog is cancelled
    EXPECT_TRUE(t.dialogs.shown.isEmpty()); // the check passed
    ASSERT_EQ(t.dialogs.fileRequests.size(), 1);
    // Unlike an uninstalled program, whose first open dialog starts in appFolder, this one starts
    // in the user's data folder.
    EXPECT_EQ(t.dialogs.fileRequests[0].folder, t.ctx.userFolder);
    EXPECT_TRUE(QFile::exists(t.ctx.userFolder + "/Logs/Dredgewell.log"));
    // Any file under the prefix, hidden and system ones included, means something was written
    // beside the program; the streamed next() runs only on failure and names the first such file.
    QDirIterator written(prefix, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    EXPECT_FALSE(written.hasNext()) << written.next().toStdString();
}

TEST(StartUp, CancellingTheFirstOpenDialogEndsWithoutShowingTheWindow)
{
    application();
    TestContext t;
    frmMain window(t.ctx);
    EXPECT_EQ(exitStatusOf([&] { window.Form_Load(); }), 0); // the user's choice
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(t.dialogs.fileRequests.size(), 1);
    EXPECT_EQ(t.dialogs.fileRequests[0].title, "Select Quorvel backup file to view");
    EXPECT_EQ(t.dialogs.fileRequests[0].filter, "Quorvel Backup TAR files | *.tar");
    // Without a separate install, the open dialog starts in the program's own folder.
    EXPECT_EQ(t.dialogs.fileRequests[0].folder, t.ctx.appFolder);
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
    // ShutDown saved the settings on its way out.
    QSettings settings(t.ctx.settingsFile, QSettings::IniFormat);
    EXPECT_TRUE(settings.contains("Form/width"));
    EXPECT_TRUE(settings.contains("Splitter/left"));
}

TEST(ShutDown, EveryExitPathSavesTheSettingsAndEnds)
{
    application();
    // Each exit path gets a fresh context and window, so a count or settings file left by one path
    // cannot satisfy the next.
    const std::function<void(frmMain&)> exits[] = {
        [](frmMain& w) { w.cmdExit->click(); },
        [](frmMain& w) { w.mnuExit->trigger(); },
        [](frmMain& w) { w.close(); },
    };
    for (const auto& exitPath : exits) {
        TestContext t;
        int ended = 0;
        // Counting calls instead of ending the process lets the loop go on; each path must end
        // exactly once.
        t.ctx.endProcess = [&ended](int) { ++ended; };
        frmMain window(t.ctx);
        window.show();
        exitPath(window);
        EXPECT_EQ(ended, 1);
        QSettings settings(t.ctx.settingsFile, QSettings::IniFormat);
        EXPECT_TRUE(settings.contains("Form/Left"));
    }
}

TEST(MainWindow, HasTheDocumentedCaptionControlsAndMenus)
{
    application();
    TestContext t;
    frmMain window(t.ctx);
    EXPECT_EQ(window.windowTitle(), "Dredgewell");
    EXPECT_EQ(window.cmdExtractWAVFile->text(), "&Extract Message Locally");
    EXPECT_EQ(window.cmdRestoreMessages->text(), "&Restore Message to Convox");
    EXPECT_EQ(window.cmdExit->text(), "E&xit");
    EXPECT_EQ(window.lblUserCount->text(), "User Count:");
    EXPECT_EQ(window.lblMessages->text(), "Messages:");
    EXPECT_EQ(window.txtObjectCount->text(), "0");
    EXPECT_EQ(window.txtMessageCount->text(), "0");

    QStringList menus;
    QStringList added;   // the batch restore's menu, beside the documented ones
    QStringList library; // the backup library's menu, beside them too
    for (QAction* menu : window.menuBar()->actions()) {
        // The batch restore and library menus are gathered apart; all others go into menus as
        // their title followed by their items, separators as "-".
        if (menu->menu()->objectName() == "mnuBatchRestore" || menu->menu()->objectName() == "mnuLibrary") {
            QStringList& beside = menu->menu()->objectName() == "mnuLibrary" ? library : added;
            for (QAction* item : menu->menu()->actions())
                beside << item->text();
            continue;
        }
        menus << menu->text();
        for (QAction* item : menu->menu()->actions())
            menus << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(menus, QStringList({"&File", "&Open Quorvel backup", "-", "&Exit", "&Help", "Help", "-", "&About", "-",
                                  "Chec&k for updated version"}));
    EXPECT_EQ(added, QStringList({"Restore &selected messages\u2026", "Restore &all messages of this owner\u2026"}));
    EXPECT_EQ(library, QStringList({"&Backups\u2026", "&Compare backups\u2026", "Backups holding this &message\u2026"}));
}
