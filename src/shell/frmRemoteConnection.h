#pragma once
// frmRemoteConnection: the modal login dialog that opens the shared directory connection. Each show
// runs the single-instance check and loads the saved logins; a successful login saves the login,
// reads the server's primary location and hides the dialog with the connection left open.

#include "platform/AppContext.h"
#include "shell/SavedLogins.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dw {

class Failure;

class frmRemoteConnection : public QDialog {
    Q_OBJECT
public:
    explicit frmRemoteConnection(AppContext& ctx, QWidget* parent = nullptr);
    ~frmRemoteConnection() override;

    // Single-instance check, saved logins, focus on the first empty box.
    void Form_Activate();
    void cmdConnect_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    // The user picked an entry of the server list.
    void txtServer_Click(const QString& serverName);
    // The port check when the focus leaves the port box: false (box emptied, focus kept) when the
    // text is not a number.
    bool txtPort_Validate();

    void ReadRegistryData();
    void WriteRegistryData();
    // The ObjectID of the server's only primary location; with none or several the program ends.
    QString strFetchPrimaryLocationObjectID();

    // Set by each successful login.
    QString strPrimaryLocationObjectID;

    LoginBoxes boxes() const { return {txtServer, txtPort, txtLogin, txtPassword}; }

    QLabel* lblServer;
    QComboBox* txtServer;
    QLabel* lblPort;
    QLineEdit* txtPort;
    QLabel* lblLogin;
    QLineEdit* txtLogin;
    QLabel* Label1;
    QLineEdit* txtPassword;
    QPushButton* cmdConnect;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void showLoginFailure(const Failure& failure);

    AppContext& m_ctx;
    ServerInfoStore m_store;
};

} // namespace dw
