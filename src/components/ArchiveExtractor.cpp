#include "components/ArchiveExtractor.h"

#include "components/MemberIndex.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

namespace {

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Only "*" is a wildcard for our callers: the other fnmatch specials are taken literally.
std::string fnmatchPattern(const QString& pattern)
{
    std::string result;
    for (const char c : QFile::encodeName(pattern).toStdString()) {
        if (c == '?' || c == '[' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

// The folder the members land in, held open so that every file is created inside it and nowhere
// else, whatever the member's name says.
class OutputFolder {
public:
    OutputFolder(const QString& folder, std::function<void(archive*)> onBlock)
        : m_onBlock(std::move(onBlock)), m_dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    bool isOpen() const { return m_dir.get() >= 0; }

    // Writes the current member under its bare name when it is a regular file. Two members with
    // the same bare name: the first one is kept, later ones are skipped (a backup holds one file
    // per name; overwriting would silently replace what the caller already counted).
    bool write(archive* a, archive_entry* entry)
    {
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return false;
        const char* path = archive_entry_pathname(entry);
        if (!path)
            return false;
        const std::string_view full(path);
        const std::string bare(full.substr(full.rfind('/') + 1));
        if (bare.empty() || bare == "." || bare == ".." || m_written.count(bare))
            return false;
        UniqueFd file(::openat(m_dir.get(), bare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (file.get() < 0)
            return false;
        // A member cut short by a truncated archive keeps what could be read: the complete records of
        // a cut dump are still worth importing. Reading the next header then fails, which ends the scan.
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int rc;
        while ((rc = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
            if (::pwrite(file.get(), block, size, offset) != ssize_t(size))
                break;
            m_onBlock(a);
        }
        m_written.insert(bare);
        return true;
    }

    void blockRead(archive* a) { m_onBlock(a); }

    // Takes back what this extraction wrote so far.
    void removeWritten()
    {
        for (const std::string& name : m_written)
            ::unlinkat(m_dir.get(), name.c_str(), 0);
        m_written.clear();
    }

private:
    std::function<void(archive*)> m_onBlock;
    UniqueFd m_dir;
    std::set<std::string> m_written;
};

// The longest run of the pattern without "*": every name the pattern matches contains it.
QString longestLiteral(const QString& pattern)
{
    QString longest;
    for (const QString& part : pattern.split(u'*'))
        if (part.size() > longest.size())
            longest = part;
    return longest;
}

bool matches(const std::string& pattern, archive_entry* entry)
{
    const char* path = archive_entry_pathname(entry);
    return path && fnmatch(pattern.c_str(), path, FNM_CASEFOLD) == 0;
}

// Reads the matching members at the offsets the index gives. Empty when there is no usable index
// or the archive does not hold what the index says; the caller then scans.
std::optional<int> extractByIndex(MemberIndex& index, const QString& tarPath, const QString& pattern,
                                  OutputFolder& out)
{
    const std::optional<BackupStamp> stamp = stampOf(tarPath);
    if (!stamp)
        return std::nullopt;
    std::optional<std::vector<IndexedMember>> members;
    try {
        members = index.membersContaining(*stamp, longestLiteral(pattern));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!members)
        return std::nullopt;
    const UniqueFd tar(::open(QFile::encodeName(tarPath).constData(), O_RDONLY | O_CLOEXEC));
    if (tar.get() < 0)
        return std::nullopt;
    const std::string glob = fnmatchPattern(pattern);
    int count = 0;
    for (const IndexedMember& m : *members) {
        ArchivePtr a(archive_read_new());
        archive_entry* entry = nullptr;
        if (!a || ::lseek(tar.get(), m.headerOffset, SEEK_SET) != m.headerOffset
            || archive_read_support_format_tar(a.get()) != ARCHIVE_OK
            || archive_read_open_fd(a.get(), tar.get(), 10240) != ARCHIVE_OK
            || archive_read_next_header(a.get(), &entry) < ARCHIVE_WARN || !archive_entry_pathname(entry)
            || QString::fromUtf8(archive_entry_pathname(entry)) != m.name) {
            out.removeWritten();
            return std::nullopt;
        }
        if (matches(glob, entry) && out.write(a.get(), entry))
            ++count;
    }
    return count;
}

// Reads the archive from start to end. With an index, the member list it sees replaces it (offsets only mean something in an uncompressed archive read to its end).
int scan(MemberIndex* index, const QString& tarPath, const QString& pattern, OutputFolder& out)
{
    const std::optional<BackupStamp> stamp = index ? stampOf(tarPath) : std::nullopt;
    ArchivePtr a(archive_read_new());
    if (!a)
        return 0;
    archive_read_support_filter_all(a.get());
    archive_read_support_format_tar(a.get());
    const bool opened =
        archive_read_open_filename(a.get(), QFile::encodeName(tarPath).constData(), 64 * 1024) == ARCHIVE_OK;
    const std::string glob = fnmatchPattern(pattern);
    std::vector<IndexedMember> members;
    int count = 0;
    int rc = ARCHIVE_FATAL;
    archive_entry* entry = nullptr;
    while (opened && ((rc = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN)) {
        if (stamp) {
            const char* path = archive_entry_pathname(entry);
            members.push_back({QString::fromUtf8(path ? path : ""), archive_read_header_position(a.get()),
                               archive_entry_size(entry)});
        }
        if (matches(glob, entry) && out.write(a.get(), entry))
            ++count;
        out.blockRead(a.get());
    }
    if (index) {
        const bool indexable = stamp && rc == ARCHIVE_EOF && archive_filter_code(a.get(), 0) == ARCHIVE_FILTER_NONE;
        try {
            index->replace(indexable ? stamp : std::nullopt, members);
        } catch (const std::exception&) {
            // Without an index later extractions scan; this one has done its work.
        }
    }
    return count;
}

} // namespace

int ArchiveExtractor::extract(const QString& tarPath)
{
    if (m_option != 1)
        return 0;
    qint64 total = 0;
    if (m_progress)
        total = QFileInfo(tarPath).size();
    OutputFolder out(m_folder, [this, total](archive* a) {
        if (m_progress)
            m_progress(archive_filter_bytes(a, -1), total);
    });
    if (!out.isOpen())
        return 0;
    if (m_index)
        if (const std::optional<int> count = extractByIndex(*m_index, tarPath, m_pattern, out))
            return *count;
    return scan(m_index.get(), tarPath, m_pattern, out);
}

} // namespace dw
