#include "components/ArchiveExtractor.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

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
    explicit OutputFolder(const QString& folder)
        : m_dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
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
        if (archive_read_data_into_fd(a, file.get()) < ARCHIVE_WARN) {
            // A member cut short (truncated archive) is not left behind half-written.
            ::unlinkat(m_dir.get(), bare.c_str(), 0);
            return false;
        }
        m_written.insert(bare);
        return true;
    }

private:
    UniqueFd m_dir;
    std::set<std::string> m_written;
};

ArchivePtr openTar(const QString& tarPath)
{
    ArchivePtr a(archive_read_new());
    if (!a)
        return nullptr;
    archive_read_support_filter_all(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(tarPath).constData(), 64 * 1024) != ARCHIVE_OK)
        return nullptr;
    return a;
}

} // namespace

int ArchiveExtractor::extract(const QString& tarPath)
{
    if (m_option != 1)
        return 0;
    OutputFolder out(m_folder);
    if (!out.isOpen())
        return 0;
    const ArchivePtr a = openTar(tarPath);
    if (!a)
        return 0;
    const std::string pattern = fnmatchPattern(m_pattern);
    int count = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF || rc < ARCHIVE_WARN)
            break;
        const char* path = archive_entry_pathname(entry);
        if (path && fnmatch(pattern.c_str(), path, FNM_CASEFOLD) == 0 && out.write(a.get(), entry))
            ++count;
    }
    return count;
}

} // namespace dw
