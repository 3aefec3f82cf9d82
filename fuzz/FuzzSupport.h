#pragma once
// What the fuzz targets share: a private scratch folder (in memory where the system allows), message
// stores in it, and message boxes that answer at once.

#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/SqliteDb.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dw::fuzz {

// A folder of this process under the temporary folder, removed when the process ends.
const QString& scratchFolder();

// Writes bytes to a file (replacing it); aborts when it cannot, since the target would test nothing.
void writeFile(const QString& path, QByteArrayView bytes);

// One entry of a folder: its name, and whether it is a plain file (not a link, folder or device).
struct FolderEntry {
    QString name;
    bool plainFile = false;
};
// The entries of a folder, sorted by name (read with the system calls: Qt's listing would cost more
// than most inputs).
std::vector<FolderEntry> folderEntries(const QString& folder);

// Removes every entry of a folder (not the folder itself).
void emptyFolder(const QString& folder);

// A message store with the shipped schema, named after a file in the scratch folder, with one
// connection kept open for every input (opening one reads the whole schema, which would cost more
// than most inputs). On disk it keeps a write-ahead log: its files "-wal" and "-shm" lie beside it.
// In memory its pages are shared by every connection of the process that opens path(), and a commit
// costs no system call; its file stays empty.
class ScratchStore {
public:
    enum class Pages { OnDisk, InMemory };
    explicit ScratchStore(const char* name, Pages pages = Pages::OnDisk);
    // What a connection opens: the file, or for a store in memory the SQLite URI naming it.
    const QString& path() const { return m_path; }
    SqliteDb& db() { return *m_db; }
    // Empties the tables of the shipped schema in one transaction, so each input starts from a fresh
    // store (statements prepared once: an input costs no parsing of them).
    void clear();

private:
    QString m_path;
    std::unique_ptr<SqliteDb> m_db;
    std::vector<SqliteStatement> m_emptyTables;
};

// Message boxes answer OK (or Yes) without being shown; the text is dropped.
class SilentDialogs : public Dialogs {
public:
    MsgAnswer message(const QString&, MsgButtons buttons, const QString&) override
    {
        return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    QString openFile(const OpenFileRequest&) override { return QString(); }
};

// The input as bytes.
inline QByteArrayView bytesOf(const uint8_t* data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace dw::fuzz
