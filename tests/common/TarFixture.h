#pragma once
// Writes small TAR files for tests with libarchive: members of any type, in the three TAR dialects,
// optionally gzip-compressed.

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

} // namespace dw::test
