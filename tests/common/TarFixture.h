#pragma once
// Writes small TAR files for tests with libarchive: members of any type, in the three TAR dialects,
// optionally gzip-compressed; and extracts from them the way the program does.

#include <QByteArray>
#include <QString>

#include <vector>

namespace dw::test {

struct TarMember {
    enum Type { File, Dir, Symlink, Hardlink, Fifo };
    QByteArray name;       // the member's full name inside the archive, bytes as stored
    QByteArray data = {};  // File only
    Type type = File;
    QByteArray target = {}; // Symlink and Hardlink: what the link points to
};

enum class TarFormat { Ustar, Pax, Gnu };

// Writes the members in order; throws std::runtime_error when libarchive refuses.
void writeTar(const QString& path, const std::vector<TarMember>& members, TarFormat format = TarFormat::Pax,
              bool gzip = false);

// A ustar archive of one member that claims size bytes (any size); the file is sparse, so it costs no
// disk space. Reading the member's data finds zeros.
void writeSparseTar(const QString& path, const QByteArray& name, qint64 size);

// Empties (or creates) folder and extracts the members matching pattern into it with the archive
// component, as the program calls it; returns the component's count.
int extractFresh(const QString& tarPath, const QString& folder, const QString& pattern,
                 const QString& indexStore = {});

} // namespace dw::test
