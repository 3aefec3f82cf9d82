/*
 * Builds the modal login dialog for the remote server and runs the login. Each time the program
 * shows it, Form_Activate checks for another running instance, prepares the local server store and
 * fills the boxes, first from the machine store and then from m_store. cmdConnect_Click requires
 * all four boxes and logs in. Only after a successful login does it save the entries to both
 * stores, fetch the primary location's object id and set the lock mode, then accept. Failures are
 * shown through the dialogs service as numbered, named or login-specific messages, each built by
 * the procedure that met the failure.
 */
#include "shell/frmRemoteConnection.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "remote/DirectoryConnection.h"
#include "remote/EndProgram.h"
#include "remote/MachineStore.h"
#include "remote/RemoteDB.h"
#include "remote/PasswordScrambler.h"
#include "remote/RemoteConnectString.h"
#include "remote/SingleInstance.h"
#include "support/Help.h"
#include "remote/DirectoryLogin.h"
#include "support/Log.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace dw {

namespace {

// This is the one machine-store key under which the server, port, login, scrambled password and
// server list are read and written.
const QString kRegistryKey = QStringLiteral("SOFTWARE\\Velvox\\Tessel\\");
// The port shown at build time and whenever the machine store has no key.
const QString kDefaultPort = QStringLiteral("20532");

const QString kLoginFailed = QStringLiteral(
    "Unable to log into remote Convox server - make sure Convox has been properly configured to allow for remote "
    "logins.  See the 'Troubleshooting Tips' section in the help file for more details on this and other potential "
    "issues that could cause connection failures.");

// The general numeric test: blanks around, a sign, a decimal point and an exponent are accepted.
bool isNumericText(const QString& text)
{
    // Compiled once. For example, " 20532 ", "+1.5e3" and "1d2" match, while "" and "20 532" do
    // not.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

// Reports a failure of one of the dialog's procedures in the numbered shape.
auto numberedReporter(AppContext& ctx, const char* procedure)
{
    // The lambda holds ctx by reference and procedure as a pointer, so it must not outlive either;
    // the callers pass string literals.
    return [&ctx, procedure](const Failure& failure) {
        ctx.dialogs->message(numberedReport(QStringLiteral("Error "), failure, QLatin1String(procedure), OwnerKind::Form,
                                            QStringLiteral("frmRemoteConnection")));
    };
}

// The hourglass over the dialog and its two buttons disabled for as long as a connect runs, whichever
// way the connect ends.
class ConnectInProgress {
public:
    // The repaints show the disabled buttons at once, without waiting for the event loop to paint
    // them.
    ConnectInProgress(QPushButton* a, QPushButton* b) : m_a(a), m_b(b)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_a->setEnabled(false);
        m_b->setEnabled(false);
        m_a->repaint();
        m_b->repaint();
    }
    ~ConnectInProgress() { end(); }
    // m_ended makes end safe to call more than once. An early end before a message box plus the
    // destructor's call then restore the cursor only once, keeping Qt's override-cursor stack
    // balanced.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        QApplication::restoreOverrideCursor();
        m_a->setEnabled(true);
        m_b->setEnabled(true);
    }

private:
    QPushButton* m_a;
    QPushButton* m_b;
    bool m_ended = false;
};

} // namespace

frmRemoteConnection::frmRemoteConnection(AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_store(ctx)
{
    setObjectName(QStringLiteral("frmRemoteConnection"));
    setWindowTitle(QStringLiteral("Velvox Sonara Convox Login"));
    setModal(true);
    buildControls();
}

frmRemoteConnection::~frmRemoteConnection() = default;

void frmRemoteConnection::buildControls()
{
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    lblServer = label("lblServer", QStringLiteral("Server:"));
    txtServer = new QComboBox(this);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    // It is editable so any server can be typed. NoInsert keeps typed names out of the list, which
    // ReadRegistryData fills from the stored server list.
    txtServer->setEditable(true);
    txtServer->setInsertPolicy(QComboBox::NoInsert);
    lblPort = label("lblPort", QStringLiteral("Port:"));
    txtPort = line("txtPort");
    txtPort->setText(kDefaultPort);
    lblLogin = label("lblLogin", QStringLiteral("Login:"));
    txtLogin = line("txtLogin");
    Label1 = label("Label1", QStringLiteral("Password:"));
    txtPassword = line("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    cmdConnect = button("cmdConnect", QStringLiteral("&OK"));
    cmdConnect->setDefault(true);
    cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"));
    cmdHelp = button("cmdHelp", QStringLiteral("&Help"));

    auto* grid = new QGridLayout;
    int row = 0;
    // Each label becomes its box's buddy, and the pairs fill the grid's rows in this order.
    for (auto [caption, box] : {std::pair<QLabel*, QWidget*>{lblServer, txtServer}, {lblPort, txtPort},
                                {lblLogin, txtLogin}, {Label1, txtPassword}}) {
        caption->setBuddy(box);
        grid->addWidget(caption, row, 0);
        grid->addWidget(box, row++, 1);
    }
    grid->setColumnMinimumWidth(1, 220);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdConnect);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog's size follows the layout's size hint and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const QList<QWidget*> tabOrder{txtServer, txtPort, txtLogin, txtPassword, cmdConnect, cmdCancel, cmdHelp};
    // The tab order is chained pairwise: server, port, login, password, then the three buttons.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(cmdConnect, &QPushButton::clicked, this, &frmRemoteConnection::cmdConnect_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRemoteConnection::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmRemoteConnection::cmdHelp_Click);
    // Picking a server from the list fills that server's saved login details into the boxes.
    connect(txtServer, &QComboBox::textActivated, this, &frmRemoteConnection::txtServer_Click);
    // The filter watches the port box for focus leaving it; see eventFilter.
    txtPort->installEventFilter(this);
}

void frmRemoteConnection::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show the program asked for runs Form_Activate; a show from the window system, such as
    // a restore, does not.
    if (!event->spontaneous())
        Form_Activate();
}

bool frmRemoteConnection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPort && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another box of this dialog checks the port; leaving for Cancel never traps
        // the user, and a message box or another window taking the focus is not a move.
        const bool moved = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                           reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        if (moved && QApplication::focusWidget() != cmdCancel)
            txtPort_Validate();
    }
    return QDialog::eventFilter(watched, event);
}

// Escape and the title-bar close go through cmdCancel_Click like the Cancel button.
void frmRemoteConnection::reject()
{
    cmdCancel_Click();
}

void frmRemoteConnection::Form_Activate()
{
    if (anotherInstanceRunning(m_ctx)) {
        m_ctx.dialogs->message(QStringLiteral("Only one instance of Dredgewell can be running at a time."));
        EndProgram(m_ctx, false);
    }
    // Both report their own failures.
    m_store.InitServerInfoDB();
    ReadRegistryData();
    // The focus goes to the first empty box among server, port and login, or to the password when
    // all three hold text. For example, a stored server and port with no login focuses the login
    // box.
    const std::pair<QWidget*, QString> order[] = {
        {txtServer, txtServer->currentText()}, {txtPort, txtPort->text()}, {txtLogin, txtLogin->text()}};
    QWidget* focus = txtPassword;
    for (const auto& [box, text] : order) {
        if (text.isEmpty()) {
            focus = box;
            break;
        }
    }
    focus->setFocus(Qt::OtherFocusReason);
}

void frmRemoteConnection::cmdConnect_Click()
{
    // These are checked in this order and only the first empty box is reported. With no login and
    // no server, only the login message shows.
    const std::pair<QString, const char*> required[] = {
        {txtLogin->text(), "You must provide a login name to connect to the remote database"},
        {txtPassword->text(), "You must provide a password to connect to the remote database"},
        {txtPort->text(), "You must supply a port to connect to the remote database"},
        {txtServer->currentText(), "You must provide the name or IP address of the remote server"},
    };
    for (const auto& [text, message] : required) {
        if (text.isEmpty()) {
            m_ctx.dialogs->message(QLatin1String(message));
            return;
        }
    }

    // The explicit end calls come before each message box, so the user sees a normal cursor and
    // enabled buttons. The destructor covers any exit that skips them.
    ConnectInProgress busy(cmdConnect, cmdCancel);
    const DirectoryLoginResult login =
        logIntoDirectory(m_ctx, txtServer->currentText(), txtPort->text(), txtLogin->text(), txtPassword->text());
    if (!login.connected) {
        busy.end();
        if (login.failure)
            showLoginFailure(*login.failure);
        else
            m_ctx.dialogs->message(kLoginFailed);
        return;
    }
    // The entries are saved only after a successful login, so details the server refused are never
    // stored.
    try {
        WriteRegistryData();
        strPrimaryLocationObjectID = strFetchPrimaryLocationObjectID();
        // This asks the server to make the session's statements wait on locks rather than fail at
        // once.
        m_ctx.cnRemoteDB->query(QStringLiteral("SET LOCK MODE TO WAIT 30"));
        busy.end();
        accept();
    } catch (const Failure& failure) {
        // The log line gets the failure's description followed by its number in brackets.
        logLoginFailure(m_ctx, txtServer->currentText(),
                        failure.description() + QStringLiteral(" (") + QString::number(failure.number()) + QLatin1Char(')'));
        busy.end();
        showLoginFailure(failure);
    }
}

void frmRemoteConnection::showLoginFailure(const Failure& failure)
{
    // One error number gets a hint of its own; any other number points to the server's error
    // lookup.
    const QString hint =
        failure.number() == -11048
            ? QStringLiteral("Error -11048 - this can sometimes mean the PATH environment variable is too long - try "
                             "moving the INFORMIXDIR/bin reference to the begining of the PATH.  Also make sure only "
                             "one version of the ODBC driver is installed on this client machine.")
            : QStringLiteral("You may be able to find additional information about this error number using the "
                             "'finderr' command from the Convox CLI interface.");
    m_ctx.dialogs->message(kLoginFailed + QStringLiteral("  Error returned from ODBC driver=") + failure.description() +
                           QStringLiteral("\r\n") + hint);
}

void frmRemoteConnection::cmdCancel_Click()
{
    // This calls done directly rather than reject, which is overridden to call this method.
    done(QDialog::Rejected);
}

void frmRemoteConnection::cmdHelp_Click()
{
    LaunchHelp(m_ctx, this);
}

// serverName is the entry the user picked, and it keys the lookup in m_store.
void frmRemoteConnection::txtServer_Click(const QString& serverName)
{
    m_store.FillServerLoginInfo(boxes(), serverName);
}

// It returns whether the port passed. On failure the box is emptied and focused again, so the user
// re-enters the port.
bool frmRemoteConnection::txtPort_Validate()
{
    if (isNumericText(txtPort->text()))
        return true;
    m_ctx.dialogs->message(QStringLiteral("Only digits allow for port number"));
    txtPort->clear();
    txtPort->setFocus(Qt::OtherFocusReason);
    return false;
}

void frmRemoteConnection::ReadRegistryData()
{
    const MachineStore registry(m_ctx.machineStoreFile);
    const auto report = numberedReporter(m_ctx, "ReadRegistryData");
    // A list under two characters counts as none, and one-character entries are skipped. For
    // example, "a;srv1;;srv2" adds srv1 and srv2.
    runStep([&] {
        const QString list =
            registry.QueryValue(kRegistryKey, QStringLiteral("ServerList"), int(ValueType::String), QString()).toString();
        if (list.size() < 2)
            return;
        for (const QString& server : list.split(QLatin1Char(';')))
            if (server.size() > 1)
                txtServer->addItem(server);
    }, report);
    runStep([&] {
        // Without the key, every box is reset: empty server, login and password, and the default
        // port.
        if (!registry.KeyExists(kRegistryKey)) {
            txtLogin->clear();
            txtServer->setEditText(QString());
            txtPassword->clear();
            txtPort->setText(kDefaultPort);
            return;
        }
        txtServer->setEditText(
            registry.QueryValue(kRegistryKey, QStringLiteral("ServerName"), int(ValueType::String), QString()).toString());
        txtPort->setText(
            registry.QueryValue(kRegistryKey, QStringLiteral("Port"), int(ValueType::String), QString()).toString());
    }, report);
    // This runs after both steps, so m_store sees the server and port they set.
    m_store.PopulateLoginInfo(boxes());
}

void frmRemoteConnection::WriteRegistryData()
{
    const MachineStore registry(m_ctx.machineStoreFile);
    const auto report = numberedReporter(m_ctx, "WriteRegistryData");
    const QString server = txtServer->currentText();
    // The parent key and then the dialog's own key are each created if missing, each in its own
    // step.
    for (const QString& key : {QStringLiteral("SOFTWARE\\velvox"), kRegistryKey})
        runStep([&] {
            if (!registry.KeyExists(key))
                registry.CreateKey(key);
        }, report);
    runStep([&] {
        const auto text = int(ValueType::String);
        registry.SetValue(kRegistryKey, QStringLiteral("ServerName"), text, server);
        registry.SetValue(kRegistryKey, QStringLiteral("Port"), text, txtPort->text());
        registry.SetValue(kRegistryKey, QStringLiteral("Login"), text, txtLogin->text());
        // Only the scrambled form of the password is stored, never the typed text.
        registry.SetValue(kRegistryKey, QStringLiteral("PWHash"), text,
                          ScramblePassword(txtPassword->text(), passwordScrambleKey(m_ctx), false));
        const QString list = registry.QueryValue(kRegistryKey, QStringLiteral("ServerList"), text, QString()).toString();
        // A new server goes at the front of the list. For example, "a" added to "b;c" gives
        // "a;b;c", and a list under two characters is replaced by the server alone.
        if (!list.contains(server, Qt::CaseInsensitive))
            registry.SetValue(kRegistryKey, QStringLiteral("ServerList"), text,
                              list.size() < 2 ? server : server + QLatin1Char(';') + list);
    }, report);
    // m_store is updated after the machine store, under the same server name.
    m_store.UpdateServerInformation(boxes(), server);
}

QString frmRemoteConnection::strFetchPrimaryLocationObjectID()
{
    RecordSet locations;
    runStep([&] {
        locations = m_ctx.cnRemoteDB->query(QStringLiteral("SELECT ObjectID from vw_LocationVMS WHERE IsPrimary= 1"));
    }, [this](const Failure& failure) {
        m_ctx.dialogs->message(
            namedReport(QStringLiteral("Error in strFetchPrimaryLocationObjectID on frmRemoteConnection:"),
                        failure.description()));
    });
    // Exactly one primary location is expected; anything else is reported and the program is
    // ended.
    if (locations.recordCount() != 1) {
        m_ctx.dialogs->message(QStringLiteral(
            "Failed to fetch ObjectID for primary location object from remote Convox server in "
            "strFetchPrimaryLocationObjectID on frmRemoteConnection - fatal error, exiting."));
        EndProgram(m_ctx, false);
    }
    locations.moveFirst();
    // The result is the first field of the first record, the ObjectID the query selected.
    return locations.value(0).toString();
}

} // namespace dw
