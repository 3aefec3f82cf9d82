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
    explicit ArchiveMemberIndex(const QString& storePath);
    ~ArchiveMemberIndex() override;

    std::optional<std::vector<IndexedMember>> membersContaining(const BackupStamp& backup,
                                                                const QString& part) override;
    // In one transaction.
    void replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members) override;

private:
    SqliteDb& db();

    QString m_storePath;
    std::unique_ptr<SqliteDb> m_db;
};

// The index of the store at storePath for an extraction; none when there is no store (empty path).
std::shared_ptr<MemberIndex> memberIndexOf(const QString& storePath);

} // namespace dw
