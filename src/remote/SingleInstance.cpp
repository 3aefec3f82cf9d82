#include "remote/SingleInstance.h"

#include "platform/AppContext.h"

#include <QLockFile>

namespace dw {

bool anotherInstanceRunning(AppContext& ctx)
{
    if (ctx.instanceLock)
        return false;
    auto lock = std::make_shared<QLockFile>(ctx.instanceLockFile);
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
