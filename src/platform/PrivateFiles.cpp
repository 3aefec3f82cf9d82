#include "platform/PrivateFiles.h"

#include <QFile>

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
    return ownerOnly(current) == current || QFile::setPermissions(path, ownerOnly(current));
}

} // namespace dw
