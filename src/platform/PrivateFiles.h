#pragma once
// Files that hold a scrambled password (the scrambler can be reversed) are kept to their owner: made
// readable and writable by the owner only, and an existing one loses every right of group and others
// when it is written. A right is never added, so a file made stricter stays so.

#include <QFileDevice>
#include <QString>

namespace dw {

inline constexpr QFileDevice::Permissions OwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The permissions without any right of group and others.
QFileDevice::Permissions ownerOnly(QFileDevice::Permissions permissions);

// Takes every right of group and others from the file; false when it is missing or cannot be changed.
bool restrictToOwner(const QString& path);

} // namespace dw
