#pragma once
// Who is logged on at this workstation and what the workstation is, gathered once. The program uses
// UserName, the login name under which the saved server logins are filed.

#include <QString>

namespace dw {

struct AppContext;

class WorkStationInfo {
public:
    // Reads the current user's login name and the host name.
    WorkStationInfo();
    // A fixed identity (another user of the same machine, in tests).
    WorkStationInfo(QString userName, QString computerName);

    const QString& ComputerName() const { return m_computerName; }
    const QString& Domain() const { return m_domain; }
    const QString& LanRoot() const { return m_lanRoot; }
    int LoggedOnUsers() const { return m_loggedOnUsers; }
    int Platformid() const { return m_platformId; }
    int VerMajor() const { return m_verMajor; }
    int VerMinor() const { return m_verMinor; }
    const QString& LogonDomain() const { return m_logonDomain; }
    const QString& LogonServer() const { return m_logonServer; }
    const QString& OtherDomains() const { return m_otherDomains; }
    const QString& UserName() const { return m_userName; }

    // Reads the values anew.
    void Refresh();

private:
    QString m_computerName;
    QString m_domain;
    QString m_lanRoot;
    int m_loggedOnUsers = 0;
    int m_platformId = 0;
    int m_verMajor = 0;
    int m_verMinor = 0;
    QString m_logonDomain;
    QString m_logonServer;
    QString m_otherDomains;
    QString m_userName;
};

// The shared instance ctx.oWorkStation, created on first use.
WorkStationInfo& workStation(AppContext& ctx);

} // namespace dw
