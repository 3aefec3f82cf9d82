#include "platform/AppFolders.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace dw {

AppFolders AppFolders::decide(const QString& programFolder)
{
    return AppFolders(programFolder, programFolder);
}

QString AppFolders::shipped(const QString& name) const
{
    return m_shipped + QLatin1Char('/') + name;
}

QString AppFolders::writable(const QString& name) const
{
    return m_writable + QLatin1Char('/') + name;
}

QString AppFolders::messageStore(const QString& backupFileName) const
{
    return messageStoreFolder() + QLatin1Char('/') + backupFileName + QStringLiteral(".MDB");
}

QString AppFolders::machineStoreFile()
{
    return QStringLiteral("/etc/xdg/Dredgewell/MachineSettings.ini");
}

QString AppFolders::instanceLockFile()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/Dredgewell.lock");
    // The temporary folder is shared by every user of the machine.
    return QDir::tempPath() + QStringLiteral("/Dredgewell-%1.lock").arg(getuid());
}

} // namespace dw
