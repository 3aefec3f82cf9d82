#pragma once
// What tells a backup file from a changed one or from another file at the same path, without reading
// it whole: its size, modification time, device and inode, and a hash of a few blocks sampled across it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace dw {

struct BackupFingerprint {
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since 1970
    qint64 device = 0;
    qint64 inode = 0;
    QByteArray sample; // hex of the sampled blocks' hash

    bool operator==(const BackupFingerprint&) const = default;
};

// The file's fingerprint; nothing when it cannot be read.
std::optional<BackupFingerprint> fingerprintOf(const QString& path);

} // namespace dw
