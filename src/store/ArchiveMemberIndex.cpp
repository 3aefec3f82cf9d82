#include "store/ArchiveMemberIndex.h"

#include "platform/SqliteDb.h"
#include "store/Transaction.h"

namespace dw {

ArchiveMemberIndex::ArchiveMemberIndex(const QString& storePath) : m_storePath(storePath) {}

ArchiveMemberIndex::~ArchiveMemberIndex() = default;

SqliteDb& ArchiveMemberIndex::db()
{
    if (!m_db)
        m_db = std::make_unique<SqliteDb>(m_storePath);
    return *m_db;
}

std::optional<std::vector<IndexedMember>> ArchiveMemberIndex::membersContaining(const BackupStamp& backup,
                                                                               const QString& part)
{
    SqliteDb& db = this->db();
    RecordSet row = db.query(QStringLiteral("SELECT Path, Size, Modified FROM BackupArchive"));
    if (row.recordCount() != 1)
        return std::nullopt;
    row.moveFirst();
    if (row.value(0).toString() != backup.path || row.value(1).toLongLong() != backup.size
        || row.value(2).toLongLong() != backup.modified)
        return std::nullopt;

    const QString select = QStringLiteral("SELECT Name, HeaderOffset, Size FROM BackupArchiveMembers");
    const QString order = QStringLiteral(" ORDER BY HeaderOffset");
    RecordSet found = part.size() >= 3
        ? db.query(select + QStringLiteral(" WHERE BackupArchiveMembers MATCH ?") + order,
                   {QString(u'"' + QString(part).replace(u'"', QStringLiteral("\"\"")) + u'"')})
        : db.query(select + order);
    std::vector<IndexedMember> members;
    if (found.moveFirst())
        for (; !found.eof(); found.moveNext())
            members.push_back({found.value(0).toString(), found.value(1).toLongLong(), found.value(2).toLongLong()});
    return members;
}

void ArchiveMemberIndex::replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members)
{
    SqliteDb& db = this->db();
    Transaction transaction(db, Transaction::Kind::Immediate);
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

std::shared_ptr<MemberIndex> memberIndexOf(const QString& storePath)
{
    if (storePath.isEmpty())
        return nullptr;
    return std::make_shared<ArchiveMemberIndex>(storePath);
}

} // namespace dw
