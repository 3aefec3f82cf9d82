#include "FuzzSupport.h"

#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace dw::fuzz {

namespace {

[[noreturn]] void giveUp(const QString& what)
{
    std::fprintf(stderr, "fuzz target set-up failed: %s\n", qPrintable(what));
    std::abort();
}

// The shipped schema of the message store (its source file, named by the build).
QString storeSchema()
{
    QFile schema(QStringLiteral(DW_STORE_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly))
        giveUp(QStringLiteral("cannot read the store schema: ") + schema.errorString());
    return QString::fromUtf8(schema.readAll());
}

} // namespace

const QString& scratchFolder()
{
    // Memory-backed where the system has such a folder: the targets write files for every input.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/dw-fuzz-XXXXXX"));
    if (!dir.isValid())
        giveUp(QStringLiteral("no scratch folder: ") + dir.errorString());
    static const QString path = dir.path();
    return path;
}

void writeFile(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data(), bytes.size()) != bytes.size())
        giveUp(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

std::vector<FolderEntry> folderEntries(const QString& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir)
        giveUp(QStringLiteral("cannot list ") + folder);
    std::vector<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st;
        const bool plain = ::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        entries.push_back({QFile::decodeName(entry->d_name), plain});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

void emptyFolder(const QString& folder)
{
    for (const FolderEntry& entry : folderEntries(folder)) {
        const QString path = folder + QLatin1Char('/') + entry.name;
        if (!QFile::remove(path) && !QDir(path).removeRecursively())
            giveUp(QStringLiteral("cannot remove ") + path);
    }
}

ScratchStore::ScratchStore(const char* name, Pages pages)
{
    const QString file = scratchFolder() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".MDB");
    m_path = pages == Pages::InMemory ? QStringLiteral("file:") + QString::fromUtf8(QUrl::toPercentEncoding(file, "/"))
                                            + QStringLiteral("?vfs=memdb")
                                      : file;
    // An empty file is an empty database; the program's own connection knows the schema's collations.
    writeFile(file, QByteArrayView());
    try {
        m_db = std::make_unique<SqliteDb>(m_path);
        m_db->exec(storeSchema());
        // On disk a commit appends to a write-ahead log (beside the store) instead of making and
        // removing a journal file: every input commits at least twice, and the journal is not what
        // is fuzzed.
        if (pages == Pages::OnDisk)
            m_db->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        for (const char* sql : {"BEGIN", "DELETE FROM Messages", "DELETE FROM Users", "DELETE FROM BackupArchive",
                                "DELETE FROM BackupArchiveMembers", "COMMIT"})
            m_emptyTables.push_back(m_db->prepare(QString::fromLatin1(sql)));
    } catch (const std::exception& e) {
        giveUp(QStringLiteral("cannot make the store: ") + QString::fromUtf8(e.what()));
    }
}

void ScratchStore::clear()
{
    for (SqliteStatement& statement : m_emptyTables)
        statement.run({});
}

} // namespace dw::fuzz
