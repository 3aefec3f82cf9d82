#include "platform/WorkLock.h"

#include "platform/AppContext.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dw {

namespace {

// The locks this process holds, by file: the descriptor and how many pieces of work share it.
struct Held {
    int fd = -1;
    int users = 0;
};
QHash<QString, Held>& heldLocks()
{
    static QHash<QString, Held> held;
    return held;
}

// "PID\nACTIVITY\n" as the holder wrote it; a holder that has just taken the lock may not have
// written it yet, so an empty file is read again for a moment.
QString holderText(int fd)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        char buffer[512];
        const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        if (n > 0)
            return QString::fromUtf8(buffer, int(n));
        QThread::msleep(10);
    }
    return QString();
}

} // namespace

WorkLock::~WorkLock()
{
    auto& held = heldLocks();
    auto it = held.find(m_path);
    if (it == held.end() || --it->users > 0)
        return;
    ::close(it->fd); // lets go of the lock
    held.erase(it);
}

std::unique_ptr<WorkLock> WorkLock::take(const AppContext& ctx, const QString& activity, QString& refusal)
{
    const AppFolders folders = ctx.folders();
    const QString path = folders.workLockFile();
    auto& held = heldLocks();
    if (auto it = held.find(path); it != held.end()) {
        ++it->users;
        return std::unique_ptr<WorkLock>(new WorkLock(path));
    }
    folders.makeWritableFolder();
    // Never through a link planted in the lock file's place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        refusal = QStringLiteral("The lock file %1 cannot be used (%2), so nothing is done.")
                      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const QStringList holder = holderText(fd).split(QLatin1Char('\n'));
        ::close(fd);
        refusal = QStringLiteral("Another Dredgewell (process %1) is %2 in %3. Try again when it has finished.")
                      .arg(holder.value(0, QStringLiteral("?")), holder.value(1).isEmpty() ? QStringLiteral("working") : holder.value(1),
                           QDir::toNativeSeparators(folders.writableFolder()));
        return nullptr;
    }
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' + activity.toUtf8() + '\n';
    // The note for others; the lock is held whether or not it could be written.
    const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
    Q_UNUSED(noted);
    held.insert(path, {fd, 1});
    return std::unique_ptr<WorkLock>(new WorkLock(path));
}

std::unique_ptr<WorkLock> holdWorkLock(const AppContext& ctx, const QString& activity)
{
    QString refusal;
    std::unique_ptr<WorkLock> lock = WorkLock::take(ctx, activity, refusal);
    if (!lock && ctx.dialogs)
        ctx.dialogs->message(refusal);
    return lock;
}

} // namespace dw
