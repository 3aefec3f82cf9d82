/*
 * Tests the update check: version padding, and reading this tool's row from a download list. One
 * local HTTP server is shared by the whole suite. Each test points the context's UpdateCheck
 * settings at it and rewrites the list file with putFile before checking. The fake dialogs record
 * messages and supply scripted answers, and the fake desktop records any page opened. Reading the
 * version, comparing padded versions, and showing OK/Cancel or other messages are checked in turn.
 * The menu is also tested for showing the wait cursor during the check.
 */
#include "support/UpdateCheck.h"

#include "shell/MainWindow.h"

#include "LocalHttpServer.h"
#include "SmtpTestServer.h"
#include "TestContext.h"

#include <QAction>
#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

using namespace dw;
using dw::test::LocalHttpServer;
using dw::test::TestContext;

namespace {

// Path of the download list below the site root; the default-address test expects the same tail.
const QString ListPath = "/SiteList/AllDownloads/AllDownloads.XML";
// Shown when a version has no dot at all.
const QString NoDotReport = "(error):5 (Invalid procedure call or argument) in procedure PadVersionString of Module modUpdateCheck";
// Shown both when the site cannot be reached and when its version cannot be read.
const QString CouldNotContact =
    "Unable to contact application home page to check for version.  You can access the home page and check for updated "
    "versions of all Velvox Sonara tools by going to Tools.Test.example";
const QString UpdateAvailable =
    "An updated version of this tool is available on Tools.Test.example.  Click OK to open the application home page now";
const QString UpToDate = "You have the most up to date version of this tool installed";

// A download list in the site's shape: one row per tool, the tool's page path in its first cell and the
// version in the next.
QByteArray listWith(const QByteArray& ourEntry)
{
    // Another tool's row comes first, so only a lookup by this tool's key yields the expected
    // versions.
    return "<?xml version=\"1.0\"?>\r\n<rows>\r\n"
           "<row><cell>^/Applications/Ostrel/Other/Other.html^ifram_a</cell><cell>7.7.7</cell></row>\r\n"
           + ourEntry + "\r\n</rows>\r\n";
}

QByteArray ourRow(const QByteArray& version)
{
    // The key is the page path between carets, the same path the home page address ends with.
    return "<row><cell>^/Applications/Ostrel/Dredgewell/Dredgewell.html^ifram_a</cell><cell>" + version + "</cell></row>";
}

class UpdateCheck : public ::testing::Test {
protected:
    // Runs once for the suite, so every test shares one server process.
    static void SetUpTestSuite()
    {
        // The test server is local: no proxy of the environment may stand between.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        // If the server does not start, its port stays 0 and each test's SetUp fails.
        server = std::make_unique<LocalHttpServer>();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body.
        ASSERT_TRUE(server->isRunning());
        useHost(server->hostAndPort());
    }

    void useHost(const QString& host)
    {
        auto settings = t.ctx.settings();
        settings->setValue("UpdateCheck/SiteHostName", host);
        settings->setValue("UpdateCheck/SiteName", "Tools.Test.example");
    }

    // Built from the current settings, so it follows any later useHost call.
    QString homePage() const { return updateSite(t.ctx).homePageAddress(); }

    static std::unique_ptr<LocalHttpServer> server;
    TestContext t{false};
};

// Definition of the static server pointer; it is created in SetUpTestSuite and released in
// TearDownTestSuite.
std::unique_ptr<LocalHttpServer> UpdateCheck::server;

} // namespace

TEST(PadVersionString, PadsEveryNumericPartToFourDigits)
{
    TestContext t(false);
    const struct {
        QString version;
        QString padded;
    } cases[] = {
        {"1.0.3", "0001.0000.0003"},
        {"1.0.10", "0001.0000.0010"},
        {"0.9.99", "0000.0009.0099"},
        {"12345.007", "12345.0007"},  // longer parts stay whole; leading zeros are a number's
        {"1..2", "0001..0002"},       // an empty part stays empty
        {"1.0.", "0001.0000."},
        {"1.x2.3", "0001.x2.0003"},   // a part that is no number is written unchanged
        {"2.0", ""},                  // shorter than four characters
        {"", ""},
    };
    // Each numeric part under four digits is zero-padded, so "1.0.10" gives "0001.0000.0010".
    // Input shorter than four characters, like "2.0" or "", gives "" without a message.
    for (const auto& c : cases)
        EXPECT_EQ(PadVersionString(t.ctx, c.version), c.padded) << c.version.toStdString();
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
}

TEST(PadVersionString, AVersionWithoutADotIsReportedAndGivesNothing)
{
    TestContext t(false);
    // Five characters with no dot: one report and an empty result.
    EXPECT_EQ(PadVersionString(t.ctx, "10000"), "");
    EXPECT_EQ(t.dialogs.texts(), QStringList{NoDotReport});
}

TEST_F(UpdateCheck, GetRemoteVersionReadsThisToolsEntry)
{
    const struct {
        const char* name;
        QByteArray list;
        QString version;
    } cases[] = {
        {"entry after another tool's", listWith(ourRow("1.0.4")), "0001.0000.0004"},
        {"letter case ignored",
         listWith("<ROW><CELL>^/applications/ostrel/DREDGEWELL/dredgewell.HTML^IFRAM_A</CELL><CELL>2.1.0</CELL></ROW>"),
         "0002.0001.0000"},
        {"version up to the first other character", listWith(ourRow("1.0.4 beta")), "0001.0000.0004"},
        {"no entry for this tool", listWith(""), ""},
        {"entry without a readable version", listWith(ourRow("n/a")), ""},
        {"version too short", listWith(ourRow("2.0")), ""},
        {"empty body", "", ""},
        {"short body", "<rows/>", ""},
    };
    // The same list file is rewritten per case; the server serves whatever it currently holds.
    for (const auto& c : cases) {
        server->putFile(ListPath, c.list);
        // Only the leading version text is padded, so "1.0.4 beta" gives "0001.0000.0004";
        // unreadable or short versions, missing rows and empty bodies give "".
        EXPECT_EQ(GetRemoteVersion(t.ctx, homePage()), c.version) << c.name;
    }
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
}

TEST_F(UpdateCheck, GetRemoteVersionFindsNothingWhereNothingAnswers)
{
    server->putFile(ListPath, listWith(ourRow("9.9.9")));
    // Nothing listens on that port, so no list arrives and the result is empty.
    useHost(QStringLiteral("127.0.0.1:%1").arg(dw::test::unusedPort()));
    EXPECT_EQ(GetRemoteVersion(t.ctx, homePage()), "");

    // A 404 page has no row for this tool, so the result is empty.
    useHost(server->hostAndPort() + "/missing"); // the site answers 404 with a page of its own
    EXPECT_EQ(GetRemoteVersion(t.ctx, homePage()), "");
}

TEST_F(UpdateCheck, ASiteBelowAFolderIsReadThereWithTheSameKey)
{
    // The list is fetched below the same folder as the home page.
    server->putFile("/tools" + ListPath, listWith(ourRow("1.2.3")));
    useHost(server->hostAndPort() + "/tools");
    EXPECT_EQ(GetRemoteVersion(t.ctx, homePage()), "0001.0002.0003");
}

TEST_F(UpdateCheck, GetUrlTextFollowsRedirectsAndDecodesWindows1252)
{
    // The bytes 0xE9, 0x93 and 0x94 are é and the curly quotes in Windows-1252.
    server->putFile("/folder/index.html", "caf\xe9 \x93quoted\x94");
    // A folder without its trailing slash is answered with a redirect to it.
    EXPECT_EQ(GetUrlText("http://" + server->hostAndPort() + "/folder", InternetAccess::Direct),
              QString::fromUtf8("café “quoted”"));
}

TEST_F(UpdateCheck, TellsWhetherThePublishedVersionIsNewer)
{
    const struct {
        QString local;
        QByteArray published;
        QStringList messages;
    } cases[] = {
        {"1.0.3", "1.0.10", {UpdateAvailable}}, // 1.0.10 sorts before 1.0.3 only unpadded
        {"1.0.3", "1.0.4", {UpdateAvailable}},
        {"1.0.3", "1.0.3", {UpToDate}},
        {"1.0.3", "1.0.2", {UpToDate}},
        {"1.0.3", "0.9.99", {UpToDate}},
        {"1.0.3", "2.0", {CouldNotContact}},
        {"1.0.3", "10000", {NoDotReport, CouldNotContact}},
    };
    // Versions are compared padded: 0001.0000.0010 is above 0001.0000.0003. "2.0" pads to "" and
    // "10000" reports the missing dot, and both end in CouldNotContact. Recorded messages are
    // cleared each round, and the Cancel answer keeps the home page closed.
    for (const auto& c : cases) {
        server->putFile(ListPath, listWith(ourRow(c.published)));
        t.dialogs.shown.clear();
        t.dialogs.answers = {MsgAnswer::Cancel};
        checkForUpdatedVersion_Foreground(t.ctx, homePage(), c.local);
        EXPECT_EQ(t.dialogs.texts(), c.messages) << c.published.constData();
    }
    EXPECT_TRUE(t.processes.opened.isEmpty());
}

TEST_F(UpdateCheck, OkOnTheUpdateBoxOpensTheHomePageAndCancelDoesNot)
{
    server->putFile(ListPath, listWith(ourRow("99.0.0")));
    // Answers are used in order: Cancel for the first box, Ok for the second.
    t.dialogs.answers = {MsgAnswer::Cancel, MsgAnswer::Ok};
    checkForUpdatedVersion_Foreground(t.ctx, homePage());
    EXPECT_TRUE(t.processes.opened.isEmpty());
    checkForUpdatedVersion_Foreground(t.ctx, homePage());

    ASSERT_EQ(t.dialogs.shown.size(), 2);
    EXPECT_EQ(t.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(t.dialogs.shown[0].title, "Updated version is available");
    ASSERT_EQ(t.processes.opened.size(), 1);
    // Only Ok opens the home page, on the configured host.
    EXPECT_EQ(t.processes.opened[0].toString(),
              "http://" + server->hostAndPort() + "/Applications/Ostrel/Dredgewell/Dredgewell.html");
}

TEST_F(UpdateCheck, TheMenuChecksTheConfiguredSiteUnderTheHourglass)
{
    dw::test::application();
    // The published version equals the running program's, so the answer is UpToDate.
    server->putFile(ListPath, listWith(ourRow(programVersion().toLatin1())));
    std::optional<Qt::CursorShape> cursorDuringCheck;
    // Runs while a message is shown, recording the override cursor in effect at that moment.
    t.dialogs.onMessage = [&](const dw::test::ShownMessage&) {
        if (QApplication::overrideCursor())
            cursorDuringCheck = QApplication::overrideCursor()->shape();
    };
    frmMain window(t.ctx);
    window.mnuCheckForUpdates->trigger();
    EXPECT_EQ(t.dialogs.texts(), QStringList{UpToDate});
    EXPECT_EQ(cursorDuringCheck, Qt::WaitCursor);
    // The override cursor is gone once the check returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UpdateSite, DefaultsNameAPlaceUnderTheReservedExampleDomain)
{
    TestContext t(false);
    const UpdateSite site = updateSite(t.ctx);
    // The default host lies under the reserved .example domain.
    EXPECT_TRUE(site.hostName.endsWith(".example"));
    EXPECT_EQ(site.homePageAddress(), "http://" + site.hostName + "/Applications/Ostrel/Dredgewell/Dredgewell.html");
    EXPECT_EQ(site.downloadListAddress(), "http://" + site.hostName + "/SiteList/AllDownloads/AllDownloads.XML");
}
