/*
 * Works out where the program reads its shipped files and where it writes. decide chooses between
 * the installed layout and the in-place one. The member helpers join a name onto the chosen
 * shipped or writable folder, and the static helpers give the per-user data folder, the machine
 * store and the single-instance lock path.
 */
#include "platform/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace dw {

AppFolders AppFolders::decide(const QString& programFolder, const QString& userFolder)
{
    // DW_INSTALL_DATA_DIR and DW_INSTALL_HELPER_DIR are relative to the install prefix, the parent of
    // the bin folder.
    const QString prefix = programFolder + QStringLiteral("/../");
    // Only the shipped data folder is tested; when it exists, the helper folder is taken on trust
    // from the same prefix.
    const QString installedShipped = QDir::cleanPath(prefix + QStringLiteral(DW_INSTALL_DATA_DIR));
    if (QFileInfo(installedShipped).isDir())
        return AppFolders(installedShipped, QDir::cleanPath(prefix + QStringLiteral(DW_INSTALL_HELPER_DIR)), userFolder);
    // In place, a program folder that cannot be written sends only the written files to
    // userFolder; shipped files and helpers are still read beside the executable.
    const bool writable = QFileInfo(programFolder).isWritable();
    return AppFolders(programFolder, programFolder, writable ? programFolder : userFolder);
}

QString AppFolders::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Dredgewell");
}

bool AppFolders::makeWritableFolder() const
{
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(m_writable);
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
    // Falls back when XDG_RUNTIME_DIR is unset or is not a folder.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/Dredgewell.lock");
    // The temporary folder is shared by every user of the machine.
    return QDir::tempPath() + QStringLiteral("/Dredgewell-%1.lock").arg(getuid());
}

} // namespace dw
