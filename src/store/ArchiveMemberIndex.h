#pragma once
// The member index of a backup TAR kept in its message store (tables BackupArchive and
// BackupArchiveMembers).

#include "components/MemberIndex.h"

#include <memory>

namespace dw {

class SqliteDb;

class ArchiveMemberIndex : public MemberIndex {
public:
    // The store is opened at the first call and kept open, so one index serves many extractions (a
    // batch) at the cost of one open; a store that cannot be opened makes the call throw Failure.
    // waitForDisk false: its commits do not wait for the disk (see memberIndexOf).
    explicit ArchiveMemberIndex(const QString& storePath, bool waitForDisk = true);
    ~ArchiveMemberIndex() override;

    std::optional<std::vector<IndexedMember>> membersContaining(const BackupStamp& backup,
                                                                const QString& part) override;
    // In one transaction.
    void replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members) override;

private:
    SqliteDb& db();

    QString m_storePath;
    bool m_waitForDisk;
    std::unique_ptr<SqliteDb> m_db;
};

// The index of the store at storePath for an extraction; none when there is no store (empty path).
// The import of the store's backup writes it with waitForDisk false: as the import's own batches, its
// commit does not wait for the disk, the import's last transaction waiting for them all (until that
// one, the store counts for nothing).
std::shared_ptr<MemberIndex> memberIndexOf(const QString& storePath, bool waitForDisk = true);

} // namespace dw
