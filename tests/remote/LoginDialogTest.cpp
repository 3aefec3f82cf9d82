/*
 * Tests the remote login dialog frmRemoteConnection against a fake directory connection supplied
 * by LoginFixture: the order of its field checks, how typed values enter the ODBC connect string,
 * what a successful login saves and sends, and which message each failure shows. The fixture's tc
 * context records shown dialogs, registry values, the log and opened files, while fake,
 * openFailure and connectStrings script and observe each connection attempt. Fatal paths end the
 * program by throwing ProcessEnded, which the tests catch instead of exiting. Tests that run
 * several cases reset the recorded dialogs and connection state at the start of each one.
 */
#include "LoginFixture.h"

#include "remote/EndProgram.h"
#include "remote/PasswordScrambler.h"
#include "remote/RemoteConnectString.h"
#include "shell/RemoteLogin.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace dw;
using namespace dw::test;

namespace {

// The message every failed login begins with; the long form adds the driver's text and one hint.
const QString kShortFailure = QStringLiteral(
    "Unable to log into remote Convox server - make sure Convox has been properly configured to allow for remote "
    "logins.  See the 'Troubleshooting Tips' section in the help file for more details on this and other potential "
    "issues that could cause connection failures.");
// The hint appended only for error -11048.
const QString kPathAdvice = QStringLiteral(
    "Error -11048 - this can sometimes mean the PATH environment variable is too long - try moving the "
    "INFORMIXDIR/bin reference to the begining of the PATH.  Also make sure only one version of the ODBC driver is "
    "installed on this client machine.");
// The hint appended for any other driver error code.
const QString kFinderrHint = QStringLiteral(
    "You may be able to find additional information about this error number using the 'finderr' command from the "
    "Convox CLI interface.");
// Shown when the primary location query does not yield exactly one row, just before the program
// ends.
const QString kFatalPrimary = QStringLiteral(
    "Failed to fetch ObjectID for primary location object from remote Convox server in "
    "strFetchPrimaryLocationObjectID on frmRemoteConnection - fatal error, exiting.");

using LoginDialog = LoginFixture;

TEST_F(LoginDialog, ShowsItsControlsAsDocumented)
{
    // A fresh dialog shows the default port, a masked password box and an editable server list.
    frmRemoteConnection d(tc.ctx);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Velvox Sonara Convox Login"));
    EXPECT_EQ(d.txtPort->text(), QStringLiteral("20532"));
    EXPECT_EQ(d.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.txtServer->isEditable());
    for (auto [button, caption] : {std::pair{d.cmdConnect, "&OK"}, {d.cmdCancel, "&Cancel"}, {d.cmdHelp, "&Help"}})
        EXPECT_EQ(button->text(), QLatin1String(caption));
}

TEST_F(LoginDialog, ValidatesLoginPasswordPortServerInThatOrder)
{
    const struct {
        const char* server;
        const char* port;
        const char* login;
        const char* password;
        const char* message;
    } cases[] = {
        {"", "", "", "", "You must provide a login name to connect to the remote database"},
        {"srv", "20532", "", "pw", "You must provide a login name to connect to the remote database"},
        {"", "", "admin", "", "You must provide a password to connect to the remote database"},
        {"", "", "admin", "pw", "You must supply a port to connect to the remote database"},
        {"", "20532", "admin", "pw", "You must provide the name or IP address of the remote server"},
    };
    // A new dialog per case keeps earlier typing out; each case must show exactly one message and
    // leave OK usable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        tc.dialogs.shown.clear();
        frmRemoteConnection d(tc.ctx);
        type(d, QLatin1String(c.server), QLatin1String(c.port), QLatin1String(c.login), QLatin1String(c.password));
        d.cmdConnect_Click();
        EXPECT_EQ(tc.dialogs.texts(), QStringList{QLatin1String(c.message)});
        EXPECT_TRUE(d.cmdConnect->isEnabled());
    }
    // No case passes validation, so no connection was ever attempted.
    EXPECT_TRUE(connectStrings.isEmpty());
}

TEST_F(LoginDialog, BlanksCountAsTextAndReachTheConnectStringQuoted)
{
    frmRemoteConnection d(tc.ctx);
    // The port and login have a leading blank and the password a semicolon, so each is wrapped in
    // braces; the blank-only login counts as text and passes validation.
    type(d, QStringLiteral("srv"), QStringLiteral(" 20532"), QStringLiteral(" "), QStringLiteral("p;w"));
    d.cmdConnect_Click();
    ASSERT_EQ(connectStrings.size(), 1);
    EXPECT_EQ(connectStrings[0], QStringLiteral("Driver=IBM INFORMIX ODBC DRIVER;Host=srv;Server=velvoxsonara;"
                                                "Service={ 20532};Protocol=onsoctcp;Database=SonaraDirDb;UID={ };"
                                                "PWD={p;w};DB_LOCALE=en_us.utf8;CLIENT_LOCALE=en_us.utf8"));
}

TEST(ConnectString, ValuesGoInAsTypedUnlessOdbcWouldMisreadThem)
{
    // A value is braced when it holds ';', begins with '{' or has a leading or trailing blank;
    // inside braces a '}' is doubled while a '{' is not, so "a}b" becomes "{a}}b}" and "{a"
    // becomes "{{a}". A blank inside, an empty value, '=' and quotes pass unchanged.
    const struct {
        const char* typed;
        const char* placed;
    } cases[] = {
        {"plain", "plain"},     {"p=w'\"x", "p=w'\"x"}, {"", ""},           {"a;b", "{a;b}"},
        {"a}b", "{a}}b}"},      {"{a", "{{a}"},         {" lead", "{ lead}"}, {"trail ", "{trail }"},
        {"in side", "in side"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(connectStringValue(QString::fromUtf8(c.typed)), QString::fromUtf8(c.placed)) << c.typed;
    // Values needing no braces leave the connect string as plain key=value pairs.
    EXPECT_EQ(remoteConnectString(QStringLiteral("10.0.0.5"), QStringLiteral("20532"), QStringLiteral("admin"),
                                  QStringLiteral("secret")),
              QStringLiteral("Driver=IBM INFORMIX ODBC DRIVER;Host=10.0.0.5;Server=velvoxsonara;Service=20532;"
                             "Protocol=onsoctcp;Database=SonaraDirDb;UID=admin;PWD=secret;DB_LOCALE=en_us.utf8;"
                             "CLIENT_LOCALE=en_us.utf8"));
}

TEST_F(LoginDialog, SuccessfulLoginSavesReadsPrimaryLocationSetsLockWaitAndHides)
{
    auto d = openDialog();
    bool busyDuringOpen = false;
    const auto open = tc.ctx.openDirectoryConnection;
    // Wraps the fixture's opener to sample the dialog while the connection opens: a wait cursor
    // and both buttons disabled.
    tc.ctx.openDirectoryConnection = [&](const QString& connectString) {
        busyDuringOpen = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor &&
                         !d->cmdConnect->isEnabled() && !d->cmdCancel->isEnabled();
        return open(connectString);
    };
    type(*d, QStringLiteral("voice1"), QStringLiteral("20533"), QStringLiteral("admin"), QStringLiteral("secret"));
    d->cmdConnect_Click();

    EXPECT_TRUE(tc.dialogs.shown.isEmpty()) << tc.dialogs.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(busyDuringOpen);
    // After the open, both buttons are enabled again and the override cursor is gone.
    EXPECT_TRUE(d->cmdConnect->isEnabled() && d->cmdCancel->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(tc.ctx.cnRemoteDB, fake);
    EXPECT_EQ(tc.ctx.strRemoteConnectString, connectStrings.value(0));
    EXPECT_EQ(tc.ctx.remoteServerName, QStringLiteral("voice1"));
    EXPECT_EQ(d->strPrimaryLocationObjectID, QStringLiteral("loc-1"));
    // The primary location query comes first and the lock wait second; nothing else is sent.
    ASSERT_EQ(fake->sent.size(), 2);
    EXPECT_EQ(fake->sent[0].statement, QStringLiteral("SELECT ObjectID from vw_LocationVMS WHERE IsPrimary= 1"));
    EXPECT_EQ(fake->sent[1].statement, QStringLiteral("SET LOCK MODE TO WAIT 30"));

    // The expected hash is computed with the same scrambler call the dialog must make, so only the
    // scrambled password reaches the registry and the saved logins.
    const QString scrambled = ScramblePassword(QStringLiteral("secret"), 19437, false);
    EXPECT_EQ(registryValue(QStringLiteral("ServerName")), QStringLiteral("voice1"));
    EXPECT_EQ(registryValue(QStringLiteral("Port")), QStringLiteral("20533"));
    EXPECT_EQ(registryValue(QStringLiteral("Login")), QStringLiteral("admin"));
    EXPECT_EQ(registryValue(QStringLiteral("PWHash")), scrambled);
    EXPECT_EQ(registryValue(QStringLiteral("ServerList")), QStringLiteral("voice1"));
    // A saved login row joins server, another fixture value, login, port and the scrambled
    // password with '|'.
    EXPECT_EQ(savedRows(), QStringList{QStringLiteral("voice1|alice|admin|20533|") + scrambled});
    // No log line may carry the plain password.
    for (const QString& line : tc.log.captured())
        EXPECT_FALSE(line.contains(QStringLiteral("secret")));
}

TEST_F(LoginDialog, FailedOpenShowsShortOrLongMessageAndStaysOpenForAnotherTry)
{
    const struct {
        const char* name;
        // With no failure set, the fake simply stays closed and no driver text is available.
        std::optional<Failure> failure;
        // Error -11048 adds the driver text, a CR LF and the PATH advice; any other code adds the
        // driver text, a CR LF and the finderr hint.
        QString message;
    } cases[] = {
        {"not open", std::nullopt, kShortFailure},
        {"-11048", Failure(-11048, QStringLiteral("[Informix][Informix ODBC Driver]Unspecified System Error =  -11048.")),
         kShortFailure + QStringLiteral("  Error returned from ODBC driver=[Informix][Informix ODBC Driver]Unspecified "
                                        "System Error =  -11048.\r\n") + kPathAdvice},
        {"-908", Failure(-908, QStringLiteral("Attempt to connect to database server (velvoxsonara) failed.")),
         kShortFailure + QStringLiteral("  Error returned from ODBC driver=Attempt to connect to database server "
                                        "(velvoxsonara) failed.\r\n") + kFinderrHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tc.dialogs.shown.clear();
        // The connection and the fake's open state are reset each case so no earlier case's
        // connection counts.
        tc.ctx.cnRemoteDB.reset();
        fake->open = false;
        openFailure = c.failure;
        auto d = openDialog();
        type(*d, QStringLiteral("voice1"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("pw"));
        d->cmdConnect_Click();
        EXPECT_EQ(tc.dialogs.texts(), QStringList{c.message});
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_TRUE(d->cmdConnect->isEnabled() && d->cmdCancel->isEnabled());
        EXPECT_FALSE(tc.ctx.cnRemoteDB && tc.ctx.cnRemoteDB->isOpen());
        EXPECT_EQ(registryValue(QStringLiteral("ServerName")), QStringLiteral("<none>"));
    }
}

TEST_F(LoginDialog, AFailedLoginLeavesOneLogLineWithoutPasswordOrConnectString)
{
    const QString logFile = tc.dir.filePath(QStringLiteral("Logs/Dredgewell.log"));
    ASSERT_TRUE(tc.log.open(logFile));
    fake->open = false;
    openFailure = Failure(-908, QStringLiteral("Attempt to connect to database server (velvoxsonara) failed."));
    auto d = openDialog();
    type(*d, QStringLiteral("voice1"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("s3cret-pw"));
    d->cmdConnect_Click();

    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Log lines end with CR LF; only those tagged (error) are counted.
    const QStringList failures = text.split(QStringLiteral("\r\n")).filter(QStringLiteral("(error)"));
    ASSERT_EQ(failures.size(), 1) << text.toStdString();
    // The one error line names the server, the driver text and the code in parentheses.
    EXPECT_TRUE(failures[0].endsWith(QStringLiteral(" (error) login to server voice1 failed: Attempt to connect to "
                                                    "database server (velvoxsonara) failed. (-908)")))
        << failures[0].toStdString();
    // The connect string was built, so the check below that the log lacks it tests something real.
    ASSERT_FALSE(tc.ctx.strRemoteConnectString.isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret-pw")));
    EXPECT_FALSE(text.contains(tc.ctx.strRemoteConnectString));
}

TEST_F(LoginDialog, ErrorAfterTheOpenShowsLongMessageButLeavesTheConnectionOpen)
{
    // Only the lock-wait statement fails, after the connection has opened and the primary location
    // has been read.
    fake->fail(QStringLiteral("SET LOCK MODE"), -201, QStringLiteral("A syntax error has occurred."));
    auto d = openDialog();
    type(*d, QStringLiteral("voice1"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("pw"));
    d->cmdConnect_Click();
    EXPECT_EQ(tc.dialogs.texts(), QStringList{kShortFailure + QStringLiteral("  Error returned from ODBC driver=A syntax "
                                                                              "error has occurred.\r\n") + kFinderrHint});
    EXPECT_NE(d->result(), QDialog::Accepted);
    // A failure after the open does not close the connection, and the login is already saved, so
    // saving comes before the lock wait.
    EXPECT_TRUE(tc.ctx.cnRemoteDB->isOpen());
    EXPECT_EQ(savedRows().size(), 1);
}

TEST_F(LoginDialog, PrimaryLocationOtherThanExactlyOneEndsTheProgramAfterSavingTheLogin)
{
    const struct {
        const char* name;
        std::function<void(FakeDirectoryConnection&)> script;
        QStringList messages;
    } cases[] = {
        {"two", [](FakeDirectoryConnection& f) {
             f.answer(QStringLiteral("vw_LocationVMS"), {QStringLiteral("ObjectID")}, {{QStringLiteral("a")}, {QStringLiteral("b")}});
         }, {kFatalPrimary}},
        {"none", [](FakeDirectoryConnection& f) {
             f.answer(QStringLiteral("vw_LocationVMS"), {QStringLiteral("ObjectID")}, {});
         }, {kFatalPrimary}},
        {"query fails", [](FakeDirectoryConnection& f) {
             // A failing query adds its own error message before the fatal one.
             f.fail(QStringLiteral("vw_LocationVMS"), -206, QStringLiteral("The specified table is not in the database."));
         }, {QStringLiteral("Error in strFetchPrimaryLocationObjectID on frmRemoteConnection:The specified table is not "
                            "in the database."), kFatalPrimary}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tc.dialogs.shown.clear();
        // A new fake per case carries only that case's script for the primary location query.
        fake = std::make_shared<FakeDirectoryConnection>();
        c.script(*fake);
        auto d = openDialog();
        type(*d, QStringLiteral("voice1"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("pw"));
        // ProcessEnded propagates out of the click, so the dialog never returns normally.
        EXPECT_THROW(d->cmdConnect_Click(), ProcessEnded);
        EXPECT_EQ(tc.dialogs.texts(), c.messages);
        // The login was saved before the primary location check ended the program.
        EXPECT_EQ(registryValue(QStringLiteral("ServerName")), QStringLiteral("voice1"));
        // The lock wait is never sent once the primary location check fails.
        EXPECT_FALSE(fake->sent.last().statement.contains(QStringLiteral("LOCK MODE")));
    }
}

TEST_F(LoginDialog, PortCheckAcceptsNumbersOnlyAndEmptiesTheBoxOtherwise)
{
    // Text that reads as a number is accepted as typed, including surrounding blanks, a sign or an
    // exponent; empty, blank-only, split or hexadecimal text is refused.
    const struct {
        const char* port;
        bool accepted;
    } cases[] = {{"20532", true}, {" 20532 ", true}, {"+20532", true}, {"2.05e4", true}, {"", false},
                 {" ", false},    {"abc", false},    {"20 532", false}, {"0x50", false}};
    frmRemoteConnection d(tc.ctx);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        tc.dialogs.shown.clear();
        d.txtPort->setText(QLatin1String(c.port));
        EXPECT_EQ(d.txtPort_Validate(), c.accepted);
        EXPECT_EQ(tc.dialogs.texts(), c.accepted ? QStringList() : QStringList{QStringLiteral("Only digits allow for port number")});
        // A refused box is emptied; an accepted one keeps the exact text, blanks and all.
        EXPECT_EQ(d.txtPort->text(), c.accepted ? QLatin1String(c.port) : QString());
    }
}

TEST_F(LoginDialog, LeavingThePortBoxForAnotherBoxChecksItButLeavingForCancelDoesNot)
{
    frmRemoteConnection d(tc.ctx);
    d.show();
    // Focus changes only reach an active window, so the test waits for activation before tabbing.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));

    d.txtPort->setFocus();
    d.txtPort->setText(QStringLiteral("abc"));
    // Tabbing out of an invalid port runs the check, shows the message, empties the box and keeps
    // focus there.
    QTest::keyClick(d.txtPort, Qt::Key_Tab);
    EXPECT_EQ(tc.dialogs.texts(), QStringList{QStringLiteral("Only digits allow for port number")});
    EXPECT_TRUE(d.txtPort->hasFocus());
    EXPECT_EQ(d.txtPort->text(), QString());

    d.txtPort->setText(QStringLiteral("20532"));
    QTest::keyClick(d.txtPort, Qt::Key_Tab);
    EXPECT_TRUE(d.txtLogin->hasFocus());

    d.txtPort->setFocus();
    d.txtPort->setText(QStringLiteral("abc"));
    // Clicking Cancel skips the check: the count stays at the one earlier message and the dialog
    // closes rejected.
    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    EXPECT_EQ(tc.dialogs.shown.size(), 1);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(LoginDialog, AnotherRunningInstanceEndsTheProgram)
{
    QLockFile other(tc.ctx.instanceLockFile);
    // A lock taken with a zero timeout stands for another running instance.
    ASSERT_TRUE(other.tryLock(0));
    frmRemoteConnection d(tc.ctx);
    EXPECT_THROW(d.Form_Activate(), ProcessEnded);
    EXPECT_EQ(tc.dialogs.texts(), QStringList{QStringLiteral("Only one instance of Dredgewell can be running at a time.")});

    other.unlock();
    tc.dialogs.shown.clear();
    d.Form_Activate();
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
    // After a successful activation this process holds the lock, so a second try fails.
    EXPECT_FALSE(QLockFile(tc.ctx.instanceLockFile).tryLock(0)); // now this process holds it
}

TEST_F(LoginDialog, FocusGoesToTheFirstEmptyBoxElseThePassword)
{
    auto first = openDialog();
    // With nothing saved, focus starts on the server box.
    EXPECT_EQ(first->focusWidget(), first->txtServer);

    setRegistry({{QStringLiteral("ServerName"), QStringLiteral("voice1")}, {QStringLiteral("Port"), QStringLiteral("20532")}});
    auto registryOnly = openDialog();
    // Server and port come from the registry, so the first empty box is the login.
    EXPECT_EQ(registryOnly->focusWidget(), registryOnly->txtLogin);

    ASSERT_TRUE(logIn(QStringLiteral("voice1")));
    auto saved = openDialog();
    // After a saved login every box is filled, so focus goes to the password.
    EXPECT_EQ(saved->focusWidget(), saved->txtPassword);
}

TEST_F(LoginDialog, EndProgramAsksFirstWhenToldTo)
{
    // The first question is answered No and the second Yes.
    tc.dialogs.answers = {MsgAnswer::No, MsgAnswer::Yes};
    // A No answer returns normally and the program goes on.
    EndProgram(tc.ctx, true);
    EXPECT_THROW(EndProgram(tc.ctx, true), ProcessEnded);
    EXPECT_EQ(tc.dialogs.texts(), QStringList(2, QStringLiteral("Are you sure you want to exit?")));
    // Without asking, the program ends at once and no further question is shown.
    EXPECT_THROW(EndProgram(tc.ctx, false), ProcessEnded);
    EXPECT_EQ(tc.dialogs.shown.size(), 2);
}

TEST_F(LoginDialog, OnlyAnEndTheUserAskedForIsASuccess)
{
    tc.dialogs.answers = {MsgAnswer::Yes};
    // exitStatusOf reports the status the end would give: 0 for an end the user confirmed.
    EXPECT_EQ(exitStatusOf([&] { EndProgram(tc.ctx, true); }), 0);

    // The fatal paths: another running instance, a server without one primary location.
    QLockFile other(tc.ctx.instanceLockFile);
    ASSERT_TRUE(other.tryLock(0));
    // Both fatal paths give status 1.
    EXPECT_EQ(exitStatusOf([&] { frmRemoteConnection(tc.ctx).Form_Activate(); }), 1);
    other.unlock();
    fake = std::make_shared<FakeDirectoryConnection>();
    fake->answer(QStringLiteral("vw_LocationVMS"), {QStringLiteral("ObjectID")}, {});
    auto d = openDialog();
    type(*d, QStringLiteral("voice1"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("pw"));
    EXPECT_EQ(exitStatusOf([&] { d->cmdConnect_Click(); }), 1);
}

TEST_F(LoginDialog, LogIntoServerShowsTheDialogOnlyWhileNotConnected)
{
    // The single-shot timer fires inside the modal dialog's event loop that LogIntoServer starts,
    // where it fills the dialog and clicks OK.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<frmRemoteConnection*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        type(*d, QStringLiteral("voice1"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("pw"));
        d->cmdConnect->click();
    });
    EXPECT_TRUE(LogIntoServer(tc.ctx, nullptr));
    EXPECT_EQ(tc.ctx.remoteServerName, QStringLiteral("voice1"));
    EXPECT_TRUE(LogIntoServer(tc.ctx, nullptr)); // connected: no dialog, nothing answers it
    // Only the first call built a connect string.
    EXPECT_EQ(connectStrings.size(), 1);

    tc.ctx.cnRemoteDB.reset();
    // With the connection reset the dialog appears again, and Cancel makes LogIntoServer return
    // false.
    QTimer::singleShot(0, [] { qobject_cast<frmRemoteConnection*>(QApplication::activeModalWidget())->cmdCancel->click(); });
    EXPECT_FALSE(LogIntoServer(tc.ctx, nullptr));
}

TEST_F(LoginDialog, WithoutTheServersDriverTheOdbcRefusalReachesTheLongMessage)
{
    tc.ctx.openDirectoryConnection = nullptr; // the real ODBC connection
    frmRemoteConnection d(tc.ctx);
    type(d, QStringLiteral("voice1"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("pw"));
    d.cmdConnect_Click();
    ASSERT_EQ(tc.dialogs.shown.size(), 1);
    const QString& message = tc.dialogs.shown[0].text;
    // The real driver's refusal text arrives in the long message with the finderr hint, and the
    // connect string's password part must not appear in it.
    EXPECT_TRUE(message.startsWith(kShortFailure + QStringLiteral("  Error returned from ODBC driver=")));
    EXPECT_TRUE(message.contains(QStringLiteral("IBM INFORMIX ODBC DRIVER"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(kFinderrHint));
    EXPECT_FALSE(message.contains(QStringLiteral("PWD=")));
}

TEST_F(LoginDialog, HelpOpensTheHelpPage)
{
    // An empty help page is created in the shipped Help folder so the button has a file to open.
    QDir().mkpath(tc.ctx.folders().shipped(QStringLiteral("Help")));
    QFile(tc.ctx.folders().helpPage()).open(QIODevice::WriteOnly);
    frmRemoteConnection d(tc.ctx);
    d.cmdHelp->click();
    // The page is handed to the recorded process launcher once, as a local file URL.
    ASSERT_EQ(tc.processes.opened.size(), 1);
    EXPECT_TRUE(tc.processes.opened[0].toLocalFile().endsWith(QStringLiteral("Dredgewell.htm")));
}

} // namespace
