#pragma once
// The archive component: extracts the members of a backup TAR (plain or gzip-compressed) whose names
// match a pattern into one folder. Used in this order: setExtractionFolder, setOption(1),
// setPattern, extract.

#include <QString>

#include <functional>
#include <memory>

namespace dw {

class MemberIndex;

class ArchiveExtractor {
public:
    // Full path of the folder the members are written to; the caller has prepared it.
    void setExtractionFolder(const QString& folder) { m_folder = folder; }
    // 1: every member lands directly in the folder under its bare file name. It is the only option:
    // with any other value extract writes nothing and returns 0.
    void setOption(int option) { m_option = option; }
    // "*" stands for any run of characters (also across "/"); letters match without regard to case.
    void setPattern(const QString& pattern) { m_pattern = pattern; }
    // The member index (name and header offset of every member). The index is used while it
    // describes this very file (path, size, modification time); otherwise the archive is scanned and,
    // when it is uncompressed and read to its end, the scan's member list becomes the new index.
    // Either way the same files are written. None: always scan, no index kept.
    void setMemberIndex(std::shared_ptr<MemberIndex> index) { m_index = std::move(index); }
    // Called while the archive is read, often (every block of data), with the bytes of the archive
    // file read so far and its size: a long extraction can show its progress and keep a window painted.
    void setProgress(std::function<void(qint64 done, qint64 total)> progress) { m_progress = std::move(progress); }

    // Extracts the matching regular files; returns how many were written. Failures count as 0.
    // Directories, links, devices and fifos are never written; a file is created only inside the
    // folder (never through a link there). Of several members with the same bare name the first
    // is written and the others are skipped. A member cut short by a damaged archive is removed
    // and not counted; the members before it stay.
    int extract(const QString& tarPath);

private:
    QString m_folder;
    int m_option = 0;
    QString m_pattern;
    std::shared_ptr<MemberIndex> m_index;
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace dw
