#pragma once
// modRemoteServerInfo: the saved logins of each workstation user, one row per server in table Servers
// of ServerInfo.mdb beside the program (an SQLite file copied from the template ServerInfo_clean.mdb).
// Every procedure reports its own failures in a message box and goes on; while the store could not be
// set up (strServerInfoConnect empty) the database procedures do nothing.

#include "platform/AppContext.h"

#include <QString>

#include <memory>

class QComboBox;
class QLineEdit;

namespace dw {

class SqliteDb;

// The login dialog's boxes that the saved logins are read into and written from.
struct LoginBoxes {
    QComboBox* server;
    QLineEdit* port;
    QLineEdit* login;
    QLineEdit* password;
};

class ServerInfoStore {
public:
    explicit ServerInfoStore(AppContext& ctx);
    ~ServerInfoStore();

    // Makes sure ServerInfo.mdb exists and has the current layout (a store without the column
    // WindowsLoginName is replaced by a fresh copy of the template, at most three times). True once the
    // store is open.
    bool InitServerInfoDB();
    // Whether table Servers has the column (without regard to case); false on any error.
    bool bFieldExists(const QString& column);

    // Replaces the server list with this user's saved servers, newest connect first, and selects the
    // first. With none saved the list keeps what it had.
    void PopulateLoginInfo(const LoginBoxes& boxes);
    // Port, login and password of this user's saved login to that server, when there is one.
    void FillServerLoginInfo(const LoginBoxes& boxes, const QString& serverName);
    // Inserts or updates this user's saved login to that server from the boxes, with the time now.
    void UpdateServerInformation(const LoginBoxes& boxes, const QString& serverName);

    // The store's file; empty until InitServerInfoDB has found or made it.
    const QString& strServerInfoConnect() const { return m_connect; }

private:
    QString userName();

    AppContext& m_ctx;
    QString m_connect;
    std::unique_ptr<SqliteDb> m_db; // kept open for the column check
};

} // namespace dw
