/*
 * Fills the workstation identity from the host name and from the user database entry of the
 * effective user id. One shared instance is kept in the context.
 */
#include "remote/WorkStationInfo.h"

#include "platform/AppContext.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace dw {

namespace {
// The login name of the process's user; empty when the user database has no entry for it.
QString loginName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when no limit is defined, and 16384 bytes is used then. An entry too large
    // for the buffer makes getpwuid_r fail, which gives an empty name.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}
} // namespace

WorkStationInfo::WorkStationInfo()
{
    Refresh();
}

WorkStationInfo::WorkStationInfo(QString userName, QString computerName)
    : m_computerName(std::move(computerName)), m_userName(std::move(userName))
{
}

void WorkStationInfo::Refresh()
{
    m_computerName = QSysInfo::machineHostName();
    m_userName = loginName();
}

WorkStationInfo& workStation(AppContext& ctx)
{
    if (!ctx.oWorkStation)
        ctx.oWorkStation = std::make_shared<WorkStationInfo>();
    return *ctx.oWorkStation;
}

} // namespace dw
