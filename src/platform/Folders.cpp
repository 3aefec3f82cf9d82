/*
 * Prepares a working folder through POSIX calls on the encoded path, so that links can be told
 * apart from real entries and files are removed relative to the open folder handle.
 */
#include "platform/Folders.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dw {

void PrepareFolder(const QString& folder, bool clearFiles)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st;
    // A link standing in the folder's place is removed first, so the second lstat finds nothing
    // and a real folder with mode 0700 is made.
    if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(path.constData());
    if (::lstat(path.constData(), &st) != 0) {
        ::mkdir(path.constData(), 0700);
        // A folder made just now is empty, so there is nothing to clear.
        return;
    }
    if (!clearFiles)
        return;
    // O_NOFOLLOW makes the open fail if a link has taken the folder's place since the check, and
    // then nothing is deleted.
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat file;
        // The entry itself is examined, not a link's target. The "." and ".." entries are
        // directories and are skipped with the others.
        if (::fstatat(dirFd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(file.st_mode))
            continue;
        // Not forced: a read-only file stays. A link goes itself; what it points to is not touched.
        if (S_ISREG(file.st_mode) && (file.st_mode & S_IWUSR) == 0)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace dw
