/*
 * Sets up each login test. The constructor initialises the application and makes alice the
 * workstation user. It also scripts the fake connection to answer the location view with one row.
 * Every directory open goes through a lambda that records the connect string and then either
 * throws the chosen failure or returns the one shared fake. Tests drive dialogs with openDialog,
 * type and logIn, all on the same tc.ctx. They then inspect the results through listed, the
 * machine store helpers and savedRows.
 */
#pragma once
// The login dialog on a test context: user "alice" at this workstation, a scriptable directory
// connection with one primary location, and helpers for the saved-login stores.

#include "FakeDirectoryConnection.h"
#include "TestContext.h"

#include "platform/SqliteDb.h"
#include "remote/MachineStore.h"
#include "remote/WorkStationInfo.h"
#include "shell/frmRemoteConnection.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace dw::test {

// The machine-store key the dialog's machine-wide values live under, written with a trailing
// backslash.
inline const QString kTesselKey = QStringLiteral("SOFTWARE\\Velvox\\Tessel\\");

class LoginFixture : public ::testing::Test {
protected:
    LoginFixture()
    {
        application();
        asUser(QStringLiteral("alice"));
        // The single ObjectID row "loc-1" is the one primary location every connect in these tests
        // finds.
        fake->answer(QStringLiteral("vw_LocationVMS"), {QStringLiteral("ObjectID")}, {{QStringLiteral("loc-1")}});
        // The lambda captures this, so it reads openFailure and fills connectStrings at call time;
        // a test may set openFailure at any point before the connect.
        tc.ctx.openDirectoryConnection = [this](const QString& connectString) {
            connectStrings.append(connectString);
            if (openFailure)
                throw *openFailure;
            return fake;
        };
    }

    void asUser(const QString& name)
    {
        // Replaces the workstation with computer name "WS1"; only dialogs opened afterwards see
        // the new user.
        tc.ctx.oWorkStation = std::make_shared<WorkStationInfo>(name, QStringLiteral("WS1"));
    }

    // A dialog after its activation, as the user first sees it.
    std::unique_ptr<frmRemoteConnection> openDialog()
    {
        auto dialog = std::make_unique<frmRemoteConnection>(tc.ctx);
        // Form_Activate fills the boxes and the server list from the stores, so the dialog is
        // returned as the user first sees it.
        dialog->Form_Activate();
        return dialog;
    }

    static void type(frmRemoteConnection& d, const QString& server, const QString& port, const QString& login,
                     const QString& password)
    {
        // setEditText lets a test enter a server that is not among the listed entries.
        d.txtServer->setEditText(server);
        d.txtPort->setText(port);
        d.txtLogin->setText(login);
        d.txtPassword->setText(password);
    }

    // One login through a fresh dialog; true when it was accepted.
    bool logIn(const QString& server, const QString& port = QStringLiteral("20532"),
               const QString& login = QStringLiteral("admin"), const QString& password = QStringLiteral("pw"))
    {
        auto d = openDialog();
        type(*d, server, port, login, password);
        d->cmdConnect_Click();
        // cmdConnect_Click settles the dialog, so its result tells whether the connect was
        // accepted.
        return d->result() == QDialog::Accepted;
    }

    static QStringList listed(const frmRemoteConnection& d)
    {
        QStringList items;
        for (int i = 0; i < d.txtServer->count(); ++i)
            items.append(d.txtServer->itemText(i));
        return items;
    }

    // Builds a new MachineStore from the context's file on each call, so it follows any later
    // change to tc.ctx.machineStoreFile.
    MachineStore registry() const { return MachineStore(tc.ctx.machineStoreFile); }
    QString registryValue(const QString& name) const
    {
        return registry().QueryValue(kTesselKey, name, int(ValueType::String), QStringLiteral("<none>")).toString();
    }
    void setRegistry(const QList<std::pair<QString, QString>>& values)
    {
        // The key is created first because SetValue on a missing key stores nothing.
        registry().CreateKey(kTesselKey);
        for (const auto& [name, value] : values)
            registry().SetValue(kTesselKey, name, int(ValueType::String), value);
    }

    QString serverInfoPath() const { return tc.ctx.folders().savedLogins(); }
    // Rows of the saved-login store, "ServerName|WindowsLoginName|LoginName|Port|PWHash" each.
    QStringList savedRows()
    {
        // Ordering by rowid gives the rows in the order they were inserted.
        RecordSet rs = SqliteDb(serverInfoPath()).query(QStringLiteral(
            "SELECT ServerName, WindowsLoginName, LoginName, Port, PWHash FROM Servers ORDER BY rowid"));
        QStringList rows;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.fieldCount(); ++i)
                fields.append(rs.value(i).toString());
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }

    TestContext tc;
    // One fake serves every open, so its scripted answers hold for all dialogs in a test.
    std::shared_ptr<FakeDirectoryConnection> fake = std::make_shared<FakeDirectoryConnection>();
    // Left empty, every open succeeds.
    std::optional<Failure> openFailure;
    // Collects each connect string in the order the opens happen.
    QStringList connectStrings;
};

} // namespace dw::test
