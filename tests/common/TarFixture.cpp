/*
 * Creates TAR archives for tests with libarchive, in the chosen format and optionally gzipped. It
 * can also write a one-member archive by hand whose size field is too large for octal, and
 * extractFresh extracts an archive into an emptied folder with ArchiveExtractor.
 */
#include "TarFixture.h"

#include "components/ArchiveExtractor.h"
#include "store/ArchiveMemberIndex.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>

namespace dw::test {

namespace {

struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

void check(archive* a, int rc)
{
    // Only an error below a warning throws; libarchive warnings are let through.
    if (rc < ARCHIVE_WARN)
        throw std::runtime_error(archive_error_string(a) ? archive_error_string(a) : "libarchive error");
}

} // namespace

void writeTar(const QString& path, const std::vector<TarMember>& members, TarFormat format, bool gzip)
{
    std::unique_ptr<archive, WriterFree> a(archive_write_new());
    switch (format) {
    case TarFormat::Ustar:
        check(a.get(), archive_write_set_format_ustar(a.get()));
        break;
    case TarFormat::Pax:
        check(a.get(), archive_write_set_format_pax_restricted(a.get()));
        break;
    case TarFormat::Gnu:
        check(a.get(), archive_write_set_format_gnutar(a.get()));
        break;
    }
    if (gzip)
        check(a.get(), archive_write_add_filter_gzip(a.get()));
    check(a.get(), archive_write_open_filename(a.get(), QFile::encodeName(path).constData()));
    for (const TarMember& m : members) {
        std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
        archive_entry_set_pathname(e.get(), m.name.constData());
        // A fixed modification time makes the archive the same on every run.
        archive_entry_set_mtime(e.get(), 1700000000, 0);
        archive_entry_set_perm(e.get(), m.type == TarMember::Dir ? 0755 : 0644);
        switch (m.type) {
        case TarMember::File:
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_size(e.get(), m.data.size());
            break;
        case TarMember::Dir:
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            break;
        case TarMember::Symlink:
            archive_entry_set_filetype(e.get(), AE_IFLNK);
            archive_entry_set_symlink(e.get(), m.target.constData());
            break;
        case TarMember::Hardlink:
            // A hard link is written as a regular entry that carries a link target, with no data.
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_hardlink(e.get(), m.target.constData());
            break;
        case TarMember::Fifo:
            archive_entry_set_filetype(e.get(), AE_IFIFO);
            break;
        }
        check(a.get(), archive_write_header(a.get(), e.get()));
        // Members with no data, or of any other type, write only a header.
        if (m.type == TarMember::File && !m.data.isEmpty()
            && archive_write_data(a.get(), m.data.constData(), size_t(m.data.size())) != m.data.size())
            throw std::runtime_error("short write of a TAR member");
    }
    check(a.get(), archive_write_close(a.get()));
}

void writeSparseTar(const QString& path, const QByteArray& name, qint64 size)
{
    // The name goes into the first 100 bytes of the block, and the mode, owner and group are octal
    // text.
    QByteArray header(512, '\0');
    header.replace(0, name.size(), name);
    header.replace(100, 7, "0000644");
    header.replace(108, 7, "0000000");
    header.replace(116, 7, "0000000");
    // Base-256 size, as GNU tar writes sizes beyond 8 GiB.
    header[124] = char(0x80);
    for (int i = 0; i < 8; ++i)
        header[135 - i] = char((size >> (8 * i)) & 0xff);
    header.replace(136, 11, "00000000000");
    header[156] = '0';
    header.replace(257, 6, QByteArray("ustar\0", 6));
    header.replace(263, 2, "00");
    // The checksum adds up every header byte while the checksum field itself holds eight spaces.
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const char c : header)
        sum += uchar(c);
    // The sum is written as six octal digits and a NUL, and the eighth byte stays a space; a sum
    // of 5000 is written as "011610".
    header.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    QFile f(path);
    // Only the header is written. Resizing adds the data rounded up to whole 512-byte blocks, plus
    // two end blocks, all as zeros: a size of 1000 gives 512 + 1024 + 1024 = 2560 bytes.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(header) != 512
        || !f.resize(512 + (size + 511) / 512 * 512 + 1024))
        throw std::runtime_error("cannot write " + path.toStdString());
}

int extractFresh(const QString& tarPath, const QString& folder, const QString& pattern, const QString& indexStore)
{
    // The folder is emptied first, so files from an earlier extraction cannot affect the result.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ArchiveExtractor x;
    x.setExtractionFolder(folder);
    x.setOption(1);
    x.setPattern(pattern);
    x.setMemberIndex(memberIndexOf(indexStore));
    // Returns whatever extract returns.
    return x.extract(tarPath);
}

} // namespace dw::test
