/*
 * Keeps each workstation user's saved server logins in an SQLite file. InitServerInfoDB makes the
 * store from its template when absent, opens it, checks its layout and sets m_connect, which the
 * other procedures need before they touch the database. PopulateLoginInfo fills the server list
 * and then the other boxes for its first entry through FillServerLoginInfo;
 * UpdateServerInformation writes the boxes back. Each database step runs through runStep with a
 * handler that shows the failure in a message box, so a failure ends only that step.
 */
#include "shell/SavedLogins.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/PrivateFiles.h"
#include "platform/SqliteDb.h"
#include "remote/PasswordScrambler.h"
#include "remote/WorkStationInfo.h"
#include "support/SqlQuote.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>

namespace dw {

namespace {

// The handler keeps a reference to ctx and the text pointer, so both must outlive it; every caller
// passes a string literal.
auto reporter(AppContext& ctx, const char* fixedText)
{
    return [&ctx, fixedText](const Failure& failure) {
        ctx.dialogs->message(namedReport(QLatin1String(fixedText), failure.description()));
    };
}

// A server's row is found by the name as it is stored: with its quotes doubled by EscapeSQLQuotes,
// which gives that same form for a name typed in the dialog and for one picked from the saved list.
// Letter case does not matter, as in the machine store's server list.
const QString kSelectLogin =
    QStringLiteral("SELECT * FROM Servers WHERE WindowsLoginName=? AND ServerName=? COLLATE UNICODE_NOCASE");

} // namespace

ServerInfoStore::ServerInfoStore(AppContext& ctx) : m_ctx(ctx) {}

ServerInfoStore::~ServerInfoStore() = default;

QString ServerInfoStore::userName()
{
    return workStation(m_ctx).UserName();
}

bool ServerInfoStore::InitServerInfoDB()
{
    const auto report = reporter(m_ctx, "Error in InitServerInfoDB:");
    const QString store = m_ctx.folders().savedLogins();
    const QString clean = m_ctx.folders().savedLoginsTemplate();
    bool result = false;
    // Cleared first so that a store that cannot be found or made leaves the database procedures
    // doing nothing.
    m_connect.clear();
    // Each pass makes sure the file exists, opens it and checks its layout; an old layout is
    // deleted and the next pass copies the template again. After the third deletion the loop gives
    // up.
    for (int attempts = 0;;) {
        if (!QFile::exists(store)) {
            if (!QFile::exists(clean)) {
                m_ctx.dialogs->message(QStringLiteral(
                    "ServerInfo_Clean.MDB file not found in the install folder - try reinstalling Wexlor."));
                return result;
            }
            runStep([&] {
                if (!QFile::copy(clean, store))
                    throw Failure(ErrFileAccess, QStringLiteral("Path/File access error"));
                // It will hold scrambled passwords: the owner's alone.
                QFile::setPermissions(store, OwnerReadWrite);
            }, report);
        }
        m_connect = store;
        // A database opened by an earlier call is reused; after the reset below a fresh one is
        // opened on the new copy.
        if (!m_db)
            runStep([&] { m_db = std::make_unique<SqliteDb>(store); }, report);
        if (m_db)
            result = true;
        if (bFieldExists(QStringLiteral("WindowsLoginName")))
            return result;
        // An older layout: start again from a fresh copy of the template.
        m_db.reset();
        runStep([&] {
            // Owner write permission is added first so that a read-only copy can still be removed.
            QFile::setPermissions(store, QFile::permissions(store) | QFile::WriteOwner);
            if (QFile::exists(store) && !QFile::remove(store))
                throw Failure(ErrFileAccess, QStringLiteral("Permission denied"));
        }, report);
        if (++attempts > 2)
            return false;
    }
}

bool ServerInfoStore::bFieldExists(const QString& column)
{
    if (!m_db)
        return false;
    try {
        // table_info yields one row per column of Servers, with the column's name in field "name".
        RecordSet columns = m_db->query(QStringLiteral("PRAGMA table_info(Servers)"));
        for (columns.moveFirst(); !columns.eof(); columns.moveNext())
            if (columns.value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0)
                return true;
    } catch (const Failure&) {
    }
    return false;
}

void ServerInfoStore::PopulateLoginInfo(const LoginBoxes& boxes)
{
    if (m_connect.isEmpty())
        return;
    RecordSet servers;
    runStep([&] {
        // Each call opens its own connection on the store's path; only the current workstation
        // user's rows are read.
        servers = SqliteDb(m_connect).query(
            QStringLiteral("SELECT ServerName FROM Servers WHERE WindowsLoginName=? ORDER BY LastConnectTime DESC"),
            {userName()});
    }, reporter(m_ctx, "Error in PopulateLoginInfo:"));
    if (servers.recordCount() == 0)
        return;
    boxes.server->clear();
    for (servers.moveFirst(); !servers.eof(); servers.moveNext())
        boxes.server->addItem(servers.value(0).toString());
    // The first entry is the most recent connect, and its saved login fills the other boxes.
    boxes.server->setCurrentIndex(0);
    FillServerLoginInfo(boxes, boxes.server->currentText());
}

void ServerInfoStore::FillServerLoginInfo(const LoginBoxes& boxes, const QString& serverName)
{
    if (m_connect.isEmpty())
        return;
    runStep([&] {
        QString name = serverName;
        // The name is looked up in its stored form: "O'Hara" is matched as "O''Hara".
        RecordSet login = SqliteDb(m_connect).query(kSelectLogin, {userName(), EscapeSQLQuotes(name)});
        // No saved row for this user and server leaves the boxes as they were.
        if (!login.moveFirst())
            return;
        boxes.login->setText(login.value(QStringLiteral("LoginName")).toString());
        boxes.port->setText(login.value(QStringLiteral("Port")).toString());
        boxes.password->setText(UnscramblePassword(login.value(QStringLiteral("PWHash")).toString(),
                                                   passwordScrambleKey(m_ctx), false));
    }, reporter(m_ctx, "Error in FillServerLoginInfo:"));
}

void ServerInfoStore::UpdateServerInformation(const LoginBoxes& boxes, const QString& serverName)
{
    if (m_connect.isEmpty())
        return;
    runStep([&] {
        // A store left readable by others is tightened before a password goes in.
        restrictToOwner(m_connect);
        SqliteDb db(m_connect);
        QString name = serverName;
        const QString user = userName();
        // LIMIT 1: only the first matching row is updated.
        RecordSet found = db.query(QStringLiteral("SELECT rowid FROM Servers WHERE WindowsLoginName=? AND "
                                                  "ServerName=? COLLATE UNICODE_NOCASE LIMIT 1"),
                                   {user, EscapeSQLQuotes(name)});
        // The order is LoginName, Port, PWHash, LastConnectTime for both statements: UPDATE
        // appends the rowid, INSERT puts server and user in front. The current time makes this
        // server the first one PopulateLoginInfo lists.
        const QVariantList values{boxes.login->text(), boxes.port->text(),
                                  ScramblePassword(boxes.password->text(), passwordScrambleKey(m_ctx), false),
                                  QDateTime::currentDateTime()};
        if (found.moveFirst()) {
            db.run(QStringLiteral("UPDATE Servers SET LoginName=?, Port=?, PWHash=?, LastConnectTime=? WHERE rowid=?"),
                   values + QVariantList{found.value(0)});
        } else {
            db.run(QStringLiteral("INSERT INTO Servers (ServerName, WindowsLoginName, LoginName, Port, PWHash, "
                                  "LastConnectTime) VALUES (?, ?, ?, ?, ?, ?)"),
                   QVariantList{name, user} + values);
        }
    }, reporter(m_ctx, "Error in UpdateServerInformation:"));
}

} // namespace dw
