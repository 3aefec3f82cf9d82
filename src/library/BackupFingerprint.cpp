/*
 * Builds a BackupFingerprint for a regular file from its fstat details and a SHA-256 over sixteen
 * 4096-byte blocks sampled evenly from start to end.
 */
#include "library/BackupFingerprint.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace dw {

namespace {

// Blocks read: the first, the last and as many spread evenly between them.
constexpr int SampledBlocks = 16;
constexpr qint64 BlockSize = 4096;

} // namespace

std::optional<BackupFingerprint> fingerprintOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    struct stat status {};
    // The stat is taken on the open handle, so size and sample describe the same file; anything
    // other than a regular file gives none.
    if (fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    BackupFingerprint print;
    print.size = status.st_size;
    print.modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    print.device = qint64(status.st_dev);
    print.inode = qint64(status.st_ino);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Offsets run from 0 to last in 15 equal steps: a 64 KiB file has last 61440 and offsets 0,
    // 4096 through 61440. A file under 4096 bytes starts every block at 0.
    const qint64 last = qMax<qint64>(0, print.size - BlockSize);
    for (int block = 0; block < SampledBlocks; ++block) {
        if (!file.seek(last * block / (SampledBlocks - 1)))
            return std::nullopt;
        hash.addData(file.read(BlockSize));
    }
    print.sample = hash.result().toHex();
    return print;
}

} // namespace dw
