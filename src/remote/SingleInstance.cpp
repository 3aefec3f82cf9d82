#include "remote/SingleInstance.h"

#include "platform/AppContext.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <unistd.h>

namespace dw {

namespace {
QString defaultLockFile()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/Dredgewell.lock");
    // The temporary folder is shared by every user of the machine.
    return QDir::tempPath() + QStringLiteral("/Dredgewell-%1.lock").arg(getuid());
}
} // namespace

bool anotherInstanceRunning(AppContext& ctx)
{
    if (ctx.instanceLock)
        return false;
    auto lock = std::make_shared<QLockFile>(ctx.instanceLockFile.isEmpty() ? defaultLockFile() : ctx.instanceLockFile);
    // Only a live process keeps the lock; age alone never makes it stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        ctx.instanceLock = std::move(lock);
        return false;
    }
    // A lock that cannot be made at all (no folder, no rights) must not keep the user out.
    return lock->error() == QLockFile::LockFailedError;
}

} // namespace dw
