#pragma once
// The archive component: extracts the members of a backup TAR (plain or gzip-compressed) whose names
// match a pattern into one folder. Used in this order: setExtractionFolder, setOption(1),
// setPattern, extract.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dw {

class MemberIndex;

// Reads one member while the extraction writes it, so that its caller never reads the written file
// again: the first member whose bare name is `bareName` (letter case ignored) that the extraction writes.
struct MemberReader {
    QString bareName;
    std::function<void(qint64 size)> begin;        // before its first byte, with its size
    std::function<void(QByteArrayView bytes)> data; // its bytes, in order, as they are written
    std::function<void(bool complete)> end;         // after its last byte; false when the archive ended inside it
};

// Reading the archive ended in an error instead of at its end: what follows the damage is lost.
struct ArchiveDamage {
    QString reason;        // the archive library's description
    qint64 bytesRead = 0;  // how far the archive file could be read
    qint64 archiveSize = 0;
    QString lastMember;    // full name of the last member whose header could be read
    QString cutMember;     // bare name of an extracted member whose data was cut short; empty when none
    bool lastMemberMatched = false; // whether the last member read matched the pattern
};

// "The backup file is damaged (reason): reading it stopped at byte … of …, last member read: …."
QString damagedBackupText(const ArchiveDamage& damage);

class ArchiveExtractor {
public:
    // Full path of the folder the members are written to; the caller has prepared it. It must be a
    // real folder: a symbolic link in its place is refused.
    void setExtractionFolder(const QString& folder) { m_folder = folder; }
    // 1: every member lands directly in the folder under its bare file name. It is the only option:
    // with any other value extract writes nothing and returns 0.
    void setOption(int option) { m_option = option; }
    // "*" stands for any run of characters (also across "/"); letters match without regard to case.
    void setPattern(const QString& pattern) { m_pattern = pattern; }
    // Instead of a pattern: the members whose full name (as stored) `accept` takes. Every such name
    // contains `indexKey` (letter case ignored), by which the member index looks them up.
    void setMemberFilter(const QString& indexKey, std::function<bool(const QString& name)> accept)
    {
        m_pattern = indexKey;
        m_accept = std::move(accept);
    }
    // The member index (name and header offset of every member). The index is used while it
    // describes this very file (path, size, modification time); otherwise the archive is scanned and,
    // when it is uncompressed and read to its end, the scan's member list becomes the new index.
    // Either way the same files are written. None: always scan, no index kept.
    void setMemberIndex(std::shared_ptr<MemberIndex> index) { m_index = std::move(index); }
    // Called while the archive is read, often (every block of data), with the bytes of the archive
    // file read so far and its size: a long extraction can show its progress and keep a window painted.
    void setProgress(std::function<void(qint64 done, qint64 total)> progress) { m_progress = std::move(progress); }
    // A member to hand to a reader while it is written. When the extraction fails afterwards (a write
    // that fails), what the reader was given belongs to a file that is not kept.
    void setMemberReader(MemberReader reader) { m_reader = std::move(reader); }

    // Extracts the matching regular files; returns how many were written. Failures count as 0.
    // Directories, links, devices and fifos are never written. Every file is one the extraction
    // creates itself inside the folder: a writable file of the same name is removed first, anything
    // else there (a read-only file, a link) blocks that member (blocked()). Of several members with
    // the same bare name the first is written and the others are skipped. A member cut short by a
    // damaged archive keeps what could be read and is named in damage().
    // A member whose file cannot be created under its name (too long for the file system, or a name
    // it refuses) is skipped and named in skipped(); the others are written. A member that does not
    // fit into the free space of the folder's file system, or a write that fails or falls short (a
    // full disk, a quota, an I/O error), ends the extraction as a failure (error()): nothing it wrote
    // stays.
    int extract(const QString& tarPath);

    // Why the last extract failed (e.g. "…/TempTAR/tbl_BodyPart.data: No space left on device");
    // empty when it did not.
    QString error() const { return m_error; }
    // Bare names of the matching members that a leftover file in the folder kept out.
    QStringList blocked() const { return m_blocked; }
    // "name: reason" of each matching member whose file could not be created.
    QStringList skipped() const { return m_skipped; }
    // error() or, when there was none, a report of the blocked and skipped members; empty when none.
    QString problem() const;
    // Set when reading the archive ended in an error rather than at its end.
    std::optional<ArchiveDamage> damage() const { return m_damage; }
    // Full paths of the files the last extract wrote, sorted by name.
    QStringList extractedFiles() const { return m_extracted; }

private:
    QString m_folder;
    int m_option = 0;
    QString m_pattern;
    std::function<bool(const QString&)> m_accept;
    std::shared_ptr<MemberIndex> m_index;
    std::function<void(qint64, qint64)> m_progress;
    MemberReader m_reader;
    QString m_error;
    QStringList m_blocked;
    QStringList m_skipped;
    std::optional<ArchiveDamage> m_damage;
    QStringList m_extracted;
};

} // namespace dw
