/*
 * Tests the help launcher through a fake dialog log and a fake desktop opener held by TestContext.
 * The launcher is reached both directly and from the main window's menu. A missing page, a page
 * the desktop cannot open, and a page that opens each leave their own trace there. Two more tests
 * read the page the build places in the app folder and check its required text.
 */
#include "support/Help.h"

#include "shell/MainWindow.h"

#include "TestContext.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

TEST(Help, MissingPageNamesTheFullPathTried)
{
    TestContext t(false);
    LaunchHelp(t.ctx, nullptr);
    // Only the app folder is converted to native separators; the "/Help/..." tail keeps forward
    // slashes, and the expected text reproduces that mix.
    EXPECT_EQ(t.dialogs.texts(),
              QStringList{"Could not find help file at:" + QDir::toNativeSeparators(t.ctx.appFolder) + "/Help/Dredgewell.htm"});
    // A missing page stops before any attempt to open it.
    EXPECT_TRUE(t.processes.opened.isEmpty());
}

TEST(Help, OpensThePageWithTheDesktopFromTheMenu)
{
    // The window below is a widget, so an application object must exist first.
    dw::test::application();
    TestContext t(false);
    // An empty file is enough: only its existence is checked before opening.
    ASSERT_TRUE(QDir(t.ctx.appFolder).mkpath("Help"));
    QFile page(t.ctx.folders().helpPage());
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();

    frmMain window(t.ctx);
    window.mnuHelpItem->trigger();
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
    ASSERT_EQ(t.processes.opened.size(), 1);
    // The desktop is handed a local-file URL with forward slashes, not the native path shown in
    // messages.
    EXPECT_EQ(t.processes.opened[0], QUrl::fromLocalFile(t.ctx.appFolder + "/Help/Dredgewell.htm"));
}

TEST(Help, ADesktopThatCannotOpenThePageSaysNoViewerWasFoundAndNamesTheFile)
{
    TestContext t;
    // The fake reports failure, but the open is still attempted once, as asserted next.
    t.processes.desktopOpens = false;
    LaunchHelp(t.ctx, nullptr);
    EXPECT_EQ(t.processes.opened.size(), 1);
    // The page is there: the message says what is missing (a program to show it), not the page.
    const QString page = QDir::toNativeSeparators(t.ctx.appFolder) + "/Help/Dredgewell.htm";
    EXPECT_EQ(t.dialogs.texts(), QStringList{noViewerText(page)});
    EXPECT_TRUE(noViewerText(page).startsWith("No program to show the help page was found"));
    EXPECT_TRUE(noViewerText(page).contains("\n" + page + "\n"));
}

TEST(Help, TheShippedPageHasTheTroubleshootingTheLoginFailureSendsUsersTo)
{
    TestContext t;
    QFile page(helpFilePath(t.ctx));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << "the build puts the page into the app folder";
    const QString text = QString::fromUtf8(page.readAll());
    // Each string is checked on its own so a failure names the one missing.
    for (const char* needed : {"Troubleshooting Tips", "IBM INFORMIX ODBC DRIVER", "odbcinst.ini", "20532", "-11048"})
        EXPECT_TRUE(text.contains(QLatin1String(needed))) << needed;
}

TEST(Help, TheShippedPageDescribesEveryFeatureOfTheWindow)
{
    TestContext t;
    QFile page(helpFilePath(t.ctx));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // Each section with its entry in the contents.
    for (const char* section : {"finding", "playing", "exporting", "batch", "journal"}) {
        // Each section needs both its heading anchor and a contents link pointing at it.
        EXPECT_TRUE(text.contains(QStringLiteral("<h2 id=\"%1\">").arg(QLatin1String(section)))) << section;
        EXPECT_TRUE(text.contains(QStringLiteral("<a href=\"#%1\">").arg(QLatin1String(section)))) << section;
    }
    for (const char* needed : {"Find messages...", "Export messages...", "Restore selected messages...",
                               "Restore all messages of this owner...", "RestoreJournal.db", "messages.csv"})
        EXPECT_TRUE(text.contains(QLatin1String(needed))) << needed;
    EXPECT_FALSE(text.contains("one at a time"));
}
