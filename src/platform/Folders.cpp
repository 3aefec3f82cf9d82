#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

namespace dw {

void PrepareFolder(const QString& folder, bool clearFiles)
{
    QDir dir(folder);
    if (!dir.exists()) {
        QDir().mkdir(folder);
        return;
    }
    if (!clearFiles)
        return;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Not forced: a read-only file stays.
        if (!file.isWritable() || (file.permissions() & QFileDevice::WriteOwner) == 0)
            continue;
        QFile::remove(file.filePath());
    }
}

} // namespace dw
