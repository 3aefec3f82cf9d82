/*
 * Keeps the member list of one backup archive in a store's SQLite database, next to a single stamp
 * row (path, size, modified time) naming the archive the list describes. membersContaining answers
 * only when that stamp equals the given backup field by field; any other state gives nullopt.
 * replace clears both tables and, when given a backup, writes the members and then the stamp, all
 * in one immediate transaction. The database opens at the first call through db() and stays open.
 */
#include "store/ArchiveMemberIndex.h"

#include "platform/SqliteDb.h"
#include "platform/TextFolding.h"
#include "store/Transaction.h"

namespace dw {

ArchiveMemberIndex::ArchiveMemberIndex(const QString& storePath, bool waitForDisk)
    : m_storePath(storePath), m_waitForDisk(waitForDisk)
{
}

ArchiveMemberIndex::~ArchiveMemberIndex() = default;

SqliteDb& ArchiveMemberIndex::db()
{
    if (!m_db) {
        m_db = std::make_unique<SqliteDb>(m_storePath);
        if (!m_waitForDisk)
            m_db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
    return *m_db;
}

std::optional<std::vector<IndexedMember>> ArchiveMemberIndex::membersContaining(const BackupStamp& backup,
                                                                               const QString& part)
{
    SqliteDb& db = this->db();
    RecordSet row = db.query(QStringLiteral("SELECT Path, Size, Modified FROM BackupArchive"));
    // No stamp, or more than one, means the list is unknown: nullopt, which differs from an empty
    // list, meaning a known archive with no match.
    if (row.recordCount() != 1)
        return std::nullopt;
    row.moveFirst();
    if (row.value(0).toString() != backup.path || row.value(1).toLongLong() != backup.size
        || row.value(2).toLongLong() != backup.modified)
        return std::nullopt;

    // Stores made before the member list became a plain table keep a full-text table of the same
    // name and columns: this query reads both.
    const QString select = QStringLiteral("SELECT Name, HeaderOffset, Size FROM BackupArchiveMembers");
    const QString order = QStringLiteral(" ORDER BY HeaderOffset");
    // Parts shorter than three characters filter nothing: "ab" lists every member, while "abc"
    // lists only names containing it. The name is folded in SQL by dw_fold_case and the part by
    // foldCase.
    SqliteStatement found = part.size() >= 3
        ? db.prepare(select + QStringLiteral(" WHERE instr(dw_fold_case(Name), ?) > 0") + order)
        : db.prepare(select + order);
    std::vector<IndexedMember> members;
    // The bound values must match the placeholders: one value with the WHERE clause and none
    // without.
    for (bool more = found.first(part.size() >= 3 ? QVariantList{foldCase(part)} : QVariantList{}); more; more = found.next())
        members.push_back({QString::fromUtf8(found.utf8(0)), found.integer(1), found.integer(2)});
    return members;
}

void ArchiveMemberIndex::replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members)
{
    SqliteDb& db = this->db();
    Transaction transaction(db, Transaction::Kind::Immediate);
    // With no backup, both tables stay empty, so later lookups give nullopt.
    db.exec(QStringLiteral("DELETE FROM BackupArchive; DELETE FROM BackupArchiveMembers"));
    if (backup) {
        SqliteStatement insert =
            db.prepare(QStringLiteral("INSERT INTO BackupArchiveMembers (Name, HeaderOffset, Size) VALUES (?, ?, ?)"));
        for (const IndexedMember& m : members)
            insert.run({m.name, m.headerOffset, m.size});
        db.run(QStringLiteral("INSERT INTO BackupArchive (Path, Size, Modified) VALUES (?, ?, ?)"),
               {backup->path, backup->size, backup->modified});
    }
    transaction.commit();
}

std::shared_ptr<MemberIndex> memberIndexOf(const QString& storePath, bool waitForDisk)
{
    // An empty path means there is no store, so no index is made.
    if (storePath.isEmpty())
        return nullptr;
    return std::make_shared<ArchiveMemberIndex>(storePath, waitForDisk);
}

} // namespace dw
