#include "components/ArchiveExtractor.h"

#include "components/MemberFileWriter.h"
#include "components/MemberIndex.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder the members land in, held open so that every file is created inside it and nowhere
// else, whatever the member's name says or whatever was planted there.
class OutputFolder {
public:
    OutputFolder(const QString& folder, std::function<void(archive*)> onBlock, MemberReader* reader)
        : m_folder(folder), m_onBlock(std::move(onBlock)), m_reader(reader),
          m_dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_dir.get() >= 0)
            return;
        struct stat st;
        m_error = ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode)
                      ? QStringLiteral("%1 is a symbolic link, not a folder; nothing is written through it").arg(folder)
                      : QStringLiteral("%1: %2").arg(folder, systemError(errno));
    }
    bool isOpen() const { return m_dir.get() >= 0; }
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    QStringList blocked() const { return m_blocked; }
    QStringList skipped() const { return m_skipped; }
    QString cutMember() const { return m_cut; }
    QStringList written() const
    {
        QStringList paths;
        for (const std::string& name : m_written)
            paths.append(m_folder + QLatin1Char('/') + QFile::decodeName(name.c_str()));
        return paths;
    }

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
        if (archive_entry_size_is_set(entry) && !fits(archive_entry_size(entry), bare))
            return false;
        UniqueFd file(create(bare));
        if (file.get() < 0)
            return false;
        MemberReader* reader = takeReader(bare);
        if (reader)
            reader->begin(archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0);
        // A member cut short by a truncated archive keeps what could be read: the complete records of
        // a cut dump are still worth importing. Reading the next header then fails, which ends the scan.
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        qint64 end = 0; // of the blocks so far, all of them handed to the reader
        int rc;
        MemberFileWriter writer(file.get(), archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1);
        // A file cut short by a full disk must never be taken for the member.
        const auto failed = [&](int error) {
            ::unlinkat(m_dir.get(), bare.c_str(), 0);
            m_error = QStringLiteral("%1: %2").arg(nameInFolder(bare), systemError(error));
            return false;
        };
        while ((rc = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
            if (!writer.write(static_cast<const char*>(block), size, offset))
                return failed(writer.finish());
            if (reader)
                hand(*reader, end, static_cast<const char*>(block), size, offset);
            end = offset + la_int64_t(size);
            m_onBlock(a);
        }
        if (const int error = writer.finish())
            return failed(error);
        // A member that ends in a hole (a sparse file) has no block for it: its zeros are there all the same.
        if (rc == ARCHIVE_EOF && archive_entry_size_is_set(entry) && archive_entry_size(entry) > end) {
            if (::ftruncate(file.get(), archive_entry_size(entry)) != 0)
                return failed(errno);
            if (reader)
                hand(*reader, end, nullptr, 0, archive_entry_size(entry));
        }
        if (rc != ARCHIVE_EOF)
            m_cut = QFile::decodeName(bare.c_str());
        if (reader)
            reader->end(rc == ARCHIVE_EOF);
        m_written.insert(bare);
        return true;
    }

    void blockRead(archive* a) { m_onBlock(a); }

    // Takes back what this extraction wrote so far, and forgets what it met.
    void removeWritten()
    {
        for (const std::string& name : m_written)
            ::unlinkat(m_dir.get(), name.c_str(), 0);
        m_written.clear();
        m_blocked.clear();
        m_skipped.clear();
        m_cut.clear();
    }

private:
    // The reader, when this member is the one it waits for (once).
    MemberReader* takeReader(const std::string& bare)
    {
        if (!m_reader || !m_reader->begin
            || QFile::decodeName(bare.c_str()).compare(m_reader->bareName, Qt::CaseInsensitive) != 0)
            return nullptr;
        MemberReader* reader = m_reader;
        m_reader = nullptr;
        return reader;
    }

    // Hands a block to the reader as the file has it: a hole between what was handed and the block (a
    // sparse member) reads as zeros.
    static void hand(MemberReader& reader, qint64 handed, const char* data, size_t size, qint64 offset)
    {
        static const char zeros[4096] = {};
        for (; handed < offset; handed += qMin<qint64>(offset - handed, sizeof zeros))
            reader.data(QByteArrayView(zeros, qMin<qint64>(offset - handed, sizeof zeros)));
        if (size > 0)
            reader.data(QByteArrayView(data, qsizetype(size)));
    }

    QString nameInFolder(const std::string& bare) const
    {
        return m_folder + QLatin1Char('/') + QFile::decodeName(bare.c_str());
    }

    // Whether a member of this size fits into the free space of the folder's file system; when it
    // does not, the extraction fails before a byte of it is written.
    bool fits(qint64 size, const std::string& bare)
    {
        struct statvfs fs;
        if (::fstatvfs(m_dir.get(), &fs) != 0)
            return true; // unknown: the writes will tell
        const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        if (size <= free)
            return true;
        const QLocale c = QLocale::c();
        m_error = QStringLiteral("not enough free space for %1: it needs %2, and the file system of %3 has %4 free")
                      .arg(QFile::decodeName(bare.c_str()), c.formattedDataSize(size), m_folder,
                           c.formattedDataSize(free));
        return false;
    }

    // A file of our own: never one that was there before (a planted link or hard link would lead the
    // writes outside). A writable leftover is removed; anything else keeps the member out.
    int create(const std::string& bare)
    {
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(m_dir.get(), bare.c_str(), flags, 0600);
        if (fd < 0 && errno == EEXIST) {
            struct stat st;
            if (::fstatat(m_dir.get(), bare.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
                && (st.st_mode & S_IWUSR) && ::unlinkat(m_dir.get(), bare.c_str(), 0) == 0)
                fd = ::openat(m_dir.get(), bare.c_str(), flags, 0600);
            else
                errno = EEXIST;
        }
        if (fd >= 0)
            return fd;
        if (errno == EEXIST)
            m_blocked.append(QFile::decodeName(bare.c_str()));
        else if (errno == ENAMETOOLONG || errno == EILSEQ || errno == EINVAL)
            // The name, not the disk: the other members can still be written.
            m_skipped.append(QStringLiteral("%1 (%2)").arg(QFile::decodeName(bare.c_str()), systemError(errno)));
        else
            m_error = QStringLiteral("%1: %2").arg(nameInFolder(bare), systemError(errno));
        return -1;
    }

    QString m_folder;
    std::function<void(archive*)> m_onBlock;
    MemberReader* m_reader;
    UniqueFd m_dir;
    std::set<std::string> m_written;
    QString m_error;
    QStringList m_blocked;
    QStringList m_skipped;
    QString m_cut;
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

// Which members an extraction takes: those the caller's filter accepts, else those its pattern matches.
class MemberMatch {
public:
    MemberMatch(const QString& pattern, std::function<bool(const QString&)> accept)
        : m_glob(fnmatchPattern(pattern)), m_accept(std::move(accept)),
          m_indexKey(m_accept ? pattern : longestLiteral(pattern))
    {
    }
    bool operator()(archive_entry* entry) const
    {
        const char* path = archive_entry_pathname(entry);
        if (!path)
            return false;
        return m_accept ? m_accept(QString::fromUtf8(path)) : fnmatch(m_glob.c_str(), path, FNM_CASEFOLD) == 0;
    }
    // A text every matching name contains.
    const QString& indexKey() const { return m_indexKey; }

private:
    std::string m_glob;
    std::function<bool(const QString&)> m_accept;
    QString m_indexKey;
};

// Reads the matching members at the offsets the index gives. Empty when there is no usable index
// or the archive does not hold what the index says; the caller then scans.
std::optional<int> extractByIndex(MemberIndex& index, const QString& tarPath, const MemberMatch& matches,
                                  OutputFolder& out)
{
    const std::optional<BackupStamp> stamp = stampOf(tarPath);
    if (!stamp)
        return std::nullopt;
    std::optional<std::vector<IndexedMember>> members;
    try {
        members = index.membersContaining(*stamp, matches.indexKey());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!members)
        return std::nullopt;
    const UniqueFd tar(::open(QFile::encodeName(tarPath).constData(), O_RDONLY | O_CLOEXEC));
    if (tar.get() < 0)
        return std::nullopt;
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
        if (matches(entry) && out.write(a.get(), entry))
            ++count;
        if (out.failed())
            break;
    }
    return count;
}

// Reads the archive from start to end. With an index, the member list it sees replaces it (offsets
// only mean something in an uncompressed archive read to its end). damage is set when the reading of a
// TAR ends in an error (a file that is no TAR at all is not called damaged).
int scan(MemberIndex* index, const QString& tarPath, const MemberMatch& matches, OutputFolder& out,
         std::optional<ArchiveDamage>& damage)
{
    const std::optional<BackupStamp> stamp = index ? stampOf(tarPath) : std::nullopt;
    ArchivePtr a(archive_read_new());
    if (!a)
        return 0;
    archive_read_support_filter_all(a.get());
    archive_read_support_format_tar(a.get());
    const bool opened =
        archive_read_open_filename(a.get(), QFile::encodeName(tarPath).constData(), 64 * 1024) == ARCHIVE_OK;
    std::vector<IndexedMember> members;
    int count = 0;
    int rc = ARCHIVE_FATAL;
    QString lastMember;
    bool lastMatched = false;
    bool anyMember = false;
    archive_entry* entry = nullptr;
    while (opened && ((rc = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN)) {
        const char* path = archive_entry_pathname(entry);
        lastMember = QString::fromUtf8(path ? path : "");
        anyMember = true;
        if (stamp)
            members.push_back({lastMember, archive_read_header_position(a.get()), archive_entry_size(entry)});
        lastMatched = matches(entry);
        if (lastMatched && out.write(a.get(), entry))
            ++count;
        if (out.failed())
            return count;
        out.blockRead(a.get());
    }
    if (anyMember && rc != ARCHIVE_EOF) {
        const char* reason = archive_error_string(a.get());
        const qint64 size = QFileInfo(tarPath).size();
        damage = ArchiveDamage{reason ? QString::fromUtf8(reason) : QStringLiteral("unreadable archive data"),
                               std::min<qint64>(archive_filter_bytes(a.get(), -1), size), size, lastMember, out.cutMember(),
                               lastMatched};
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

QString damagedBackupText(const ArchiveDamage& damage)
{
    return QStringLiteral("The backup file is damaged (%1): reading it stopped at byte %2 of %3, last member read: %4.")
        .arg(damage.reason)
        .arg(damage.bytesRead)
        .arg(damage.archiveSize)
        .arg(damage.lastMember);
}

QString ArchiveExtractor::problem() const
{
    if (!m_error.isEmpty())
        return m_error;
    QStringList reports;
    if (!m_blocked.isEmpty()) {
        QStringList paths;
        for (const QString& name : m_blocked)
            paths.append(m_folder + QLatin1Char('/') + name);
        reports.append(paths.join(QStringLiteral(", "))
                       + QStringLiteral(": a file that cannot be removed (read-only, or not a plain file) is in the way, "
                                        "so the member of that name was not extracted"));
    }
    if (!m_skipped.isEmpty())
        reports.append(QStringLiteral("no file can be made in %1 under the name of %2, so that member was not extracted")
                           .arg(m_folder, m_skipped.join(QStringLiteral(", "))));
    return reports.join(QStringLiteral("; "));
}

int ArchiveExtractor::extract(const QString& tarPath)
{
    m_error.clear();
    m_blocked.clear();
    m_skipped.clear();
    m_damage.reset();
    m_extracted.clear();
    if (m_option != 1)
        return 0;
    qint64 total = 0;
    if (m_progress)
        total = QFileInfo(tarPath).size();
    OutputFolder out(m_folder, [this, total](archive* a) {
        if (m_progress)
            m_progress(archive_filter_bytes(a, -1), total);
    }, &m_reader);
    const MemberMatch matches(m_pattern, m_accept);
    int count = 0;
    std::optional<int> indexed;
    if (out.isOpen() && m_index)
        indexed = extractByIndex(*m_index, tarPath, matches, out);
    if (indexed)
        count = *indexed;
    else if (out.isOpen())
        count = scan(m_index.get(), tarPath, matches, out, m_damage);
    m_blocked = out.blocked();
    m_skipped = out.skipped();
    if (out.failed()) {
        out.removeWritten();
        m_error = out.error();
        m_damage.reset();
        return 0;
    }
    m_extracted = out.written();
    return count;
}

} // namespace dw
