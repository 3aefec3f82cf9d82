/*
 * Keeps the program's written files to their owner. restrictToOwner() drops the group and other
 * bits of one path, and restrictTreeToOwner() does so for a path and everything below it, skipping
 * links. restrictWrittenFilesToOwner() runs that over each place the program writes, while
 * createPrivateFiles() covers what is created later.
 */
#include "platform/PrivateFiles.h"

#include "platform/AppFolders.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace dw {

QFileDevice::Permissions ownerOnly(QFileDevice::Permissions permissions)
{
    return permissions & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool restrictToOwner(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    const QFileDevice::Permissions current = QFile::permissions(path);
    // A path that is already owner-only counts as success without a call; 0644 is set to 0600.
    return ownerOnly(current) == current || QFile::setPermissions(path, ownerOnly(current));
}

// The mask strips group and other bits from every later creation: a folder made 0777 ends as 0700,
// a file made 0666 as 0600.
void createPrivateFiles()
{
    ::umask(S_IRWXG | S_IRWXO);
}

namespace {

void restrictTreeToOwner(const QString& path)
{
    const QFileInfo top(path);
    if (!top.exists() || top.isSymLink())
        return;
    restrictToOwner(path);
    if (!top.isDir())
        return;
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        if (!entries.fileInfo().isSymLink())
            restrictToOwner(entries.filePath());
    }
}

} // namespace

void restrictWrittenFilesToOwner(const AppFolders& folders)
{
    if (folders.writableFolder() != folders.shippedFolder())
        restrictToOwner(folders.writableFolder());
    for (const QString& path : {folders.messageStoreFolder(), folders.dumpFolder(), folders.messageFilesFolder(),
                                QFileInfo(folders.logFile()).path(), folders.savedLogins(), folders.compoundMessage()})
        restrictTreeToOwner(path);
}

} // namespace dw
