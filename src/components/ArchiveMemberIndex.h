#pragma once
// The member index of a backup TAR kept in its message store: the name, header offset and size of
// every member, recorded by a full scan and valid while the backup file is unchanged.

#include "platform/SqliteDb.h"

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

class ArchiveMemberIndex {
public:
    // Opens the store; throws Failure when it cannot be opened.
    explicit ArchiveMemberIndex(const QString& storePath);

    // The members whose names contain `part` (letter case ignored), in archive order; every member
    // when `part` is shorter than 3 characters. Empty when the index does not describe `backup`.
    std::optional<std::vector<IndexedMember>> membersContaining(const BackupStamp& backup, const QString& part);
    // Replaces the whole index in one transaction; nullopt members: no index (it is only cleared).
    void replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members);

private:
    SqliteDb m_db;
};

} // namespace dw
