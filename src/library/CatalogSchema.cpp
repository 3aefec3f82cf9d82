#include "library/CatalogSchema.h"

#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"
#include "platform/StoredValue.h"
#include "store/StoreSchema.h"
#include "store/StoredMessage.h"
#include "store/Transaction.h"

#include <QStringEncoder>
#include <QStringList>
#include <QUrl>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <new>
#include <mutex>

namespace dw {

namespace {

// 1: Presence held a row for each entry and message; 2: a row for each run of consecutive entry numbers.
constexpr int CatalogVersion = 2;

// Backups: one row per entry (BackupLibrary.h). Messages: every version of a message once, with the
// columns of a store's Messages and the hash of them (ContentHash, dw_content_hash) that tells
// versions apart. MessageOwners and MessageSearch: as in a store, over every message of the catalog,
// so a search across the library reads each message once (without the store's second index: an
// owner's messages by row id are few enough to sort). Presence: which entries hold which
// message (see PresenceTable). BackupUsers: each entry's owners, in the order of its store.
const char* const EntryTables = R"sql(
CREATE TABLE LibraryVersion (Version INTEGER NOT NULL);
CREATE TABLE Backups (
    BackupId      INTEGER PRIMARY KEY,
    Path          TEXT NOT NULL UNIQUE,
    Size          INTEGER NOT NULL,
    Modified      INTEGER NOT NULL,
    Device        INTEGER NOT NULL,
    Inode         INTEGER NOT NULL,
    Sample        TEXT NOT NULL,
    FileTime      DATETIME NOT NULL,
    NewestArrival TEXT,
    Owners        INTEGER NOT NULL,
    Messages      INTEGER NOT NULL,
    RecordsRead   INTEGER NOT NULL,
    ImportedAt    DATETIME NOT NULL,
    Complete      BOOLEAN NOT NULL
);
CREATE TABLE BackupUsers (
    BackupId       INTEGER NOT NULL,
    Alias          TEXT,
    DisplayName    TEXT,
    SMTPAddress    TEXT NOT NULL,
    SMTPAddressKey TEXT
);
CREATE INDEX BackupUsersByBackup ON BackupUsers (BackupId, SMTPAddressKey);
)sql";

// After the messages' tables: which entries hold which message, as runs of consecutive entry numbers
// (FirstBackup to LastBackup, each number in it an entry that holds the message). Nightly backups
// taken in one after the other hold most messages in one run each, so the table grows with the
// messages kept, not with messages times entries. The runs of one message never overlap or touch.
const char* const PresenceTable = R"sql(
CREATE TABLE Presence (
    MessageRowId INTEGER NOT NULL,
    FirstBackup  INTEGER NOT NULL,
    LastBackup   INTEGER NOT NULL,
    PRIMARY KEY (MessageRowId, FirstBackup)
) WITHOUT ROWID;
)sql";

// Version 1 to 2: the rows of each entry and message become runs (a run is where the entry number
// minus the message's count of entries so far stays the same).
const char* const PresenceAsRuns = R"sql(
CREATE TABLE PresenceRuns (
    MessageRowId INTEGER NOT NULL,
    FirstBackup  INTEGER NOT NULL,
    LastBackup   INTEGER NOT NULL,
    PRIMARY KEY (MessageRowId, FirstBackup)
) WITHOUT ROWID;
INSERT INTO PresenceRuns SELECT MessageRowId, min(BackupId), max(BackupId) FROM (
    SELECT MessageRowId, BackupId, BackupId - row_number() OVER (PARTITION BY MessageRowId ORDER BY BackupId) AS Run
    FROM Presence) GROUP BY MessageRowId, Run;
DROP TABLE Presence;
ALTER TABLE PresenceRuns RENAME TO Presence;
DROP INDEX IF EXISTS MessageSearchByOwner;
UPDATE Messages SET ContentHash = -rowid;
UPDATE Messages SET ContentHash = dw_content_hash(%1);
UPDATE LibraryVersion SET Version = 2;
)sql";

// One entry as a store (%1: its number): the tables the store's readers read, as TEMP views that
// hide the catalog's tables of the same name. Messages carries the catalog's row id as a column of
// that name, as the readers join on it. The member index is not kept: a message's files are found
// by reading the backup.
const char* const EntryViews = R"sql(
CREATE TEMP VIEW Messages AS SELECT %2, m.rowid AS rowid FROM main.Presence AS p
    JOIN main.Messages AS m ON m.rowid = p.MessageRowId WHERE p.FirstBackup <= %1 AND p.LastBackup >= %1;
CREATE TEMP VIEW MessageSearch AS SELECT s.OwnerId, s.Arrival, s.MessageRowId, s.Fields FROM main.MessageSearch AS s
    WHERE EXISTS (SELECT 1 FROM main.Presence AS p WHERE p.MessageRowId = s.MessageRowId AND p.FirstBackup <= %1 AND p.LastBackup >= %1);
CREATE TEMP VIEW Users AS SELECT Alias, DisplayName, SMTPAddress, SMTPAddressKey FROM main.BackupUsers
    WHERE BackupId = %1 ORDER BY rowid;
CREATE TEMP VIEW ImportCompleted AS SELECT Messages AS TotalMessages, RecordsRead FROM main.Backups
    WHERE BackupId = %1 AND Complete;
CREATE TEMP VIEW BackupArchive AS SELECT '' AS Path, 0 AS Size, 0 AS Modified WHERE 0;
CREATE TEMP VIEW BackupArchiveMembers AS SELECT 0 AS HeaderOffset, '' AS Name, 0 AS Size WHERE 0;
)sql";

constexpr const char* EntryParameter = "dw_backup";

// The identity of a message's version (dw_content_hash): the first 64 bits of a SHA-1 over each of its
// values as stored, in order: its type, then its 8 bytes (integers, reals) or its length and bytes
// (text, blobs), nothing more for NULL. Fed a value at a time (the forms of storedForm).
class VersionHash {
public:
    VersionHash()
    {
        // SHA-1 as the machine's crypto library computes it (with the processor's SHA instructions where
        // there are any): every row of every take is hashed. One context per thread, begun anew for each
        // hash.
        static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        m_context = context.get();
        if (!sha1 || !m_context || !EVP_DigestInit_ex(m_context, sha1, nullptr))
            throw std::bad_alloc();
    }
    void null() { type(SQLITE_NULL); }
    void integer(qint64 number)
    {
        type(SQLITE_INTEGER);
        add(&number, sizeof number);
    }
    void real(double number)
    {
        type(SQLITE_FLOAT);
        add(&number, sizeof number);
    }
    void blob(QByteArrayView bytes) { sized(SQLITE_BLOB, bytes); }
    void text(QByteArrayView utf8) { sized(SQLITE_TEXT, utf8); }
    void text(QStringView text)
    {
        // As a statement binds it (platform/StoredValue.h).
        QStringEncoder utf8(QStringEncoder::Utf8);
        m_utf8.resize(utf8.requiredSpace(text.size()));
        const char* end = utf8.appendToBuffer(m_utf8.data(), text);
        sized(SQLITE_TEXT, QByteArrayView(m_utf8.constData(), end - m_utf8.constData()));
    }
    qint64 result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!EVP_DigestFinal_ex(m_context, digest, &length))
            throw std::bad_alloc();
        qint64 key = 0;
        std::memcpy(&key, digest, sizeof key);
        return key;
    }

private:
    void type(int code)
    {
        const char type = char(code);
        add(&type, 1);
    }
    void sized(int code, QByteArrayView bytes)
    {
        type(code);
        const qint64 length = bytes.size();
        add(&length, sizeof length);
        add(bytes.data(), length);
    }
    void add(const void* data, qint64 length) { EVP_DigestUpdate(m_context, data, size_t(length)); }

    EVP_MD_CTX* m_context;
    QByteArray m_utf8;
};

// dw_content_hash(value, ...): VersionHash over the values as they are stored.
void contentHash(sqlite3_context* context, int count, sqlite3_value** values)
try {
    VersionHash hash;
    for (int i = 0; i < count; ++i) {
        sqlite3_value* value = values[i];
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            hash.integer(sqlite3_value_int64(value));
            break;
        case SQLITE_FLOAT:
            hash.real(sqlite3_value_double(value));
            break;
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            hash.text(QByteArrayView(text, sqlite3_value_bytes(value)));
            break;
        }
        case SQLITE_BLOB:
            hash.blob(QByteArrayView(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
            break;
        default:
            hash.null();
        }
    }
    sqlite3_result_int64(context, hash.result());
} catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
}

// Run on every new connection: one opened through an entry's address gets the entry's views.
int showEntry(sqlite3* db, char** error, const struct sqlite3_api_routines*)
{
    const char* file = sqlite3_db_filename(db, "main");
    const sqlite3_int64 number = file ? sqlite3_uri_int64(file, EntryParameter, 0) : 0;
    if (number <= 0)
        return SQLITE_OK;
    const QByteArray views =
        QString::fromLatin1(EntryViews).arg(number).arg(messageColumnList(QStringLiteral("m"))).toUtf8();
    return sqlite3_exec(db, views.constData(), nullptr, nullptr, error);
}

} // namespace

void prepareCatalog(SqliteDb& db, const QString& path)
{
    sqlite3_create_function_v2(db.handle(), "dw_content_hash", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &contentHash,
                               nullptr, nullptr, nullptr);
    Transaction making(db, Transaction::Kind::Immediate);
    if (!db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'LibraryVersion'")).moveFirst()) {
        db.exec(QLatin1String(EntryTables));
        db.exec(QStringLiteral("CREATE TABLE Messages (\n    %1,\n    ContentHash INTEGER NOT NULL UNIQUE\n)").arg(messageColumnDefinitions()));
        db.exec(QLatin1String(SearchTableDefinitions));
        db.exec(QLatin1String(PresenceTable));
        db.run(QStringLiteral("INSERT INTO LibraryVersion (Version) VALUES (?)"), {CatalogVersion});
        // Its tables read as a store's of this version (store/StoreSchema.h), so the store's readers
        // take an entry's views without bringing anything up to date.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(MessageStoreVersion));
    } else if (const int version = db.query(QStringLiteral("SELECT Version FROM LibraryVersion")).value(0).toInt(); version == 1) {
        db.exec(QString::fromLatin1(PresenceAsRuns).arg(messageColumnList()));
    } else if (version != CatalogVersion) {
        throw Failure(ErrInvalidCall, QStringLiteral("The backup library %1 was made by another version of Dredgewell").arg(path));
    }
    making.commit();
}

qint64 versionHashOf(const QVariantList& values)
{
    VersionHash hash;
    for (const QVariant& value : values)
        storedForm(value, hash);
    return hash.result();
}

QString entryStoreAddress(const QString& catalogPath, qint64 number)
{
    static std::once_flag registered;
    std::call_once(registered, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&showEntry)); });
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(catalogPath, "/"))
        + QStringLiteral("?%1=%2").arg(QLatin1String(EntryParameter)).arg(number);
}

} // namespace dw
