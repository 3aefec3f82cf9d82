#pragma once
// The member index an extraction may use: the name, header offset and size of every member of a
// backup TAR, recorded by a full scan and valid while the backup file is unchanged. Where it is kept
// is up to the implementation (the message store keeps one per backup).

#include <QString>

#include <optional>
#include <vector>

namespace dw {

// What identifies one state of a backup file.
struct BackupStamp {
    QString path; // canonical
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since 1970
};
// Empty when the file cannot be examined.
std::optional<BackupStamp> stampOf(const QString& tarPath);

struct IndexedMember {
    QString name; // the member's full name as stored (UTF-8)
    qint64 headerOffset = 0;
    qint64 size = 0;
};

class MemberIndex {
public:
    virtual ~MemberIndex() = default;
    // The members whose names contain `part` (letter case ignored), in archive order; every member
    // when `part` is shorter than 3 characters. Empty when the index does not describe `backup`.
    // Throws when the index cannot be read.
    virtual std::optional<std::vector<IndexedMember>> membersContaining(const BackupStamp& backup,
                                                                        const QString& part) = 0;
    // Replaces the whole index; nullopt backup: no index (it is only cleared). Throws when the index
    // cannot be written.
    virtual void replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members) = 0;
};

} // namespace dw
