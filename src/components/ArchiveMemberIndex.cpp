/*
 * Stores a backup TAR's member list in SQLite, valid for one stamp of the file: its canonical
 * path, size and modification time in nanoseconds. replace writes a stamp and its members in one
 * transaction. membersContaining answers only while the stored stamp equals the one given, so a
 * changed file leaves the index unused until it is replaced.
 */
#include "components/ArchiveMemberIndex.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

namespace dw {

std::optional<BackupStamp> stampOf(const QString& tarPath)
{
    struct stat st {};
    const QString canonical = QFileInfo(tarPath).canonicalFilePath();
    // A path that does not resolve, cannot be examined with stat or is not a regular file gives no
    // stamp.
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds are joined into one count: 12 s and 500 ns give 12000000500.
    return BackupStamp{canonical, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

ArchiveMemberIndex::ArchiveMemberIndex(const QString& storePath) : m_db(storePath) {}

std::optional<std::vector<IndexedMember>> ArchiveMemberIndex::membersContaining(const BackupStamp& backup,
                                                                               const QString& part)
{
    RecordSet row = m_db.query(QStringLiteral("SELECT Path, Size, Modified FROM BackupArchive"));
    // Exactly one stored stamp is required; none (a cleared index) or several mean there is no
    // index.
    if (row.recordCount() != 1)
        return std::nullopt;
    row.moveFirst();
    if (row.value(0).toString() != backup.path || row.value(1).toLongLong() != backup.size
        || row.value(2).toLongLong() != backup.modified)
        return std::nullopt;

    const QString select = QStringLiteral("SELECT Name, HeaderOffset, Size FROM BackupArchiveMembers");
    const QString order = QStringLiteral(" ORDER BY HeaderOffset");
    // A part of 3 or more characters goes into a full-text MATCH as one quoted string, with its
    // double quotes doubled, so it is not read as query syntax. A shorter part lists every member.
    RecordSet found = part.size() >= 3
        ? m_db.query(select + QStringLiteral(" WHERE BackupArchiveMembers MATCH ?") + order,
                     {QString(u'"' + QString(part).replace(u'"', QStringLiteral("\"\"")) + u'"')})
        : m_db.query(select + order);
    std::vector<IndexedMember> members;
    // A valid index with no hit gives an empty list, which differs from nullopt.
    if (found.moveFirst())
        for (; !found.eof(); found.moveNext())
            members.push_back({found.value(0).toString(), found.value(1).toLongLong(), found.value(2).toLongLong()});
    return members;
}

void ArchiveMemberIndex::replace(const std::optional<BackupStamp>& backup, const std::vector<IndexedMember>& members)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        m_db.exec(QStringLiteral("DELETE FROM BackupArchive; DELETE FROM BackupArchiveMembers"));
        if (backup) {
            SqliteStatement insert = m_db.prepare(
                QStringLiteral("INSERT INTO BackupArchiveMembers (Name, HeaderOffset, Size) VALUES (?, ?, ?)"));
            for (const IndexedMember& m : members)
                insert.run({m.name, m.headerOffset, m.size});
            m_db.run(QStringLiteral("INSERT INTO BackupArchive (Path, Size, Modified) VALUES (?, ?, ?)"),
                     {backup->path, backup->size, backup->modified});
        }
        m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A failure undoes the deletions as well, so the old index stays. The rollback's own
        // result is ignored, and the first exception is rethrown.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace dw
