/*
 * Stamps a regular backup file by its canonical path, size and modification time in nanoseconds.
 */
#include "components/MemberIndex.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace dw {

std::optional<BackupStamp> stampOf(const QString& tarPath)
{
    struct stat st {};
    const QString canonical = QFileInfo(tarPath).canonicalFilePath();
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // For example, 3 s and 7 ns give 3000000007.
    return BackupStamp{canonical, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace dw
