#include "library/BackupLibrary.h"

#include "library/CatalogSchema.h"
#include "platform/AppFolders.h"
#include "platform/ErrorReport.h"
#include "store/StoreSchema.h"
#include "store/StoredMessage.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>


namespace dw {

namespace {

QString madeWhenMissing(const QString& path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw Failure(ErrFileAccess, QStringLiteral("Cannot make the backup library %1: %2").arg(path, file.errorString()));
    }
    return path;
}

const QString EntryColumns = QStringLiteral(
    "SELECT BackupId, Path, Size, Modified, Device, Inode, Sample, FileTime, NewestArrival, Owners, Messages, "
    "RecordsRead, ImportedAt, Complete FROM Backups ");
const QString ByBackupDate = QStringLiteral(" ORDER BY coalesce(NewestArrival, strftime('%Y-%m-%d %H:%M:%S', FileTime)), BackupId");

BackupEntry entryAt(const RecordSet& rows)
{
    BackupEntry entry;
    entry.number = rows.value(0).toLongLong();
    entry.path = rows.value(1).toString();
    entry.fingerprint = {rows.value(2).toLongLong(), rows.value(3).toLongLong(), rows.value(4).toLongLong(),
                         rows.value(5).toLongLong(), rows.value(6).toString().toLatin1()};
    entry.fileTime = rows.value(7).toDateTime();
    entry.newestArrival = rows.value(8).toString();
    entry.owners = rows.value(9).toInt();
    entry.messages = rows.value(10).toLongLong();
    entry.recordsRead = rows.value(11).toLongLong();
    entry.importedAt = rows.value(12).toDateTime();
    entry.complete = rows.value(13).toBool();
    return entry;
}

// The store rows of temp.Taken (their version hashes there) get the catalog's version of them, inside
// the caller's transaction.
const char* const FindVersions = R"sql(
UPDATE temp.Taken SET MessageRowId = (SELECT c.rowid FROM main.Messages AS c WHERE c.ContentHash = Taken.ContentHash);
)sql";

// The versions of the rows of temp.Incoming (with their hashes) that the catalog lacks added, inside the
// caller's transaction; temp.Incoming emptied.
const char* const AddVersions = R"sql(
INSERT OR IGNORE INTO main.Messages (%1, ContentHash) SELECT %1, ContentHash FROM temp.Incoming ORDER BY StoreRowId;
DELETE FROM temp.Incoming;
)sql";

// Entry %1 taken out of the runs of the versions it holds (%2: of those that meet a further condition),
// inside the caller's transaction: a run around it is split in two, one beginning or ending at it
// shrinks, one of it alone goes. Then the versions no entry holds any longer go, with their search rows.
// Only the runs of the versions leaving are visited after the first statement.
const char* const LeaveEntry = R"sql(
DROP TABLE IF EXISTS temp.Removed;
CREATE TEMP TABLE Removed (MessageRowId INTEGER PRIMARY KEY);
INSERT INTO temp.Removed SELECT MessageRowId FROM main.Presence WHERE FirstBackup <= %1 AND LastBackup >= %1 %2;
INSERT INTO main.Presence (MessageRowId, FirstBackup, LastBackup)
    SELECT MessageRowId, %1 + 1, LastBackup FROM main.Presence
    WHERE MessageRowId IN (SELECT MessageRowId FROM temp.Removed) AND FirstBackup < %1 AND LastBackup > %1;
UPDATE main.Presence SET LastBackup = %1 - 1
    WHERE MessageRowId IN (SELECT MessageRowId FROM temp.Removed) AND FirstBackup < %1 AND LastBackup >= %1;
UPDATE main.Presence SET FirstBackup = %1 + 1
    WHERE MessageRowId IN (SELECT MessageRowId FROM temp.Removed) AND FirstBackup = %1 AND LastBackup > %1;
DELETE FROM main.Presence
    WHERE MessageRowId IN (SELECT MessageRowId FROM temp.Removed) AND FirstBackup = %1 AND LastBackup = %1;
DELETE FROM temp.Removed WHERE EXISTS (SELECT 1 FROM main.Presence AS p WHERE p.MessageRowId = Removed.MessageRowId);
DELETE FROM main.MessageSearch WHERE (OwnerId, MessageRowId) IN (SELECT o.OwnerId, m.rowid FROM temp.Removed AS r
    JOIN main.Messages AS m ON m.rowid = r.MessageRowId JOIN main.MessageOwners AS o ON o.OwnerKey = dw_fold_case(m.ToAddress));
DELETE FROM main.Messages WHERE rowid IN (SELECT MessageRowId FROM temp.Removed);
DROP TABLE temp.Removed;
)sql";

// Entry %1 put into the runs of the versions of temp.Taken that lack it (inside the caller's
// transaction): a run ending just before the number or starting just after it grows to take it in
// (both: they become one), any other version gets a run of its own.
const char* const JoinRuns = R"sql(
CREATE TEMP TABLE Held (MessageRowId INTEGER PRIMARY KEY);
INSERT OR IGNORE INTO temp.Held SELECT t.MessageRowId FROM temp.Taken AS t WHERE NOT EXISTS
    (SELECT 1 FROM main.Presence AS p WHERE p.MessageRowId = t.MessageRowId AND p.FirstBackup <= %1 AND p.LastBackup >= %1)
    ORDER BY t.MessageRowId;
UPDATE main.Presence SET LastBackup = (SELECT r.LastBackup FROM main.Presence AS r
        WHERE r.MessageRowId = Presence.MessageRowId AND r.FirstBackup = %1 + 1)
    WHERE LastBackup = %1 - 1 AND MessageRowId IN (SELECT MessageRowId FROM temp.Held)
      AND EXISTS (SELECT 1 FROM main.Presence AS r WHERE r.MessageRowId = Presence.MessageRowId AND r.FirstBackup = %1 + 1);
DELETE FROM main.Presence WHERE FirstBackup = %1 + 1 AND MessageRowId IN (SELECT MessageRowId FROM temp.Held)
    AND EXISTS (SELECT 1 FROM main.Presence AS l WHERE l.MessageRowId = Presence.MessageRowId AND l.FirstBackup < %1 AND l.LastBackup > %1);
UPDATE main.Presence SET LastBackup = %1 WHERE LastBackup = %1 - 1 AND MessageRowId IN (SELECT MessageRowId FROM temp.Held);
UPDATE main.Presence SET FirstBackup = %1 WHERE FirstBackup = %1 + 1 AND MessageRowId IN (SELECT MessageRowId FROM temp.Held);
INSERT INTO main.Presence (MessageRowId, FirstBackup, LastBackup) SELECT MessageRowId, %1, %1 FROM temp.Held AS h
    WHERE NOT EXISTS (SELECT 1 FROM main.Presence AS p WHERE p.MessageRowId = h.MessageRowId AND p.FirstBackup <= %1 AND p.LastBackup >= %1);
DROP TABLE temp.Held;
)sql";

} // namespace

BackupLibrary::Attached::Attached(SqliteDb& db, const QString& storePath) : m_db(db)
{
    m_db.run(QStringLiteral("ATTACH DATABASE ? AS taken"), {storePath});
}

BackupLibrary::Attached::~Attached()
{
    // After the take's transaction ended (a store read inside one stays locked until then).
    sqlite3_exec(m_db.handle(), "DETACH DATABASE taken", nullptr, nullptr, nullptr);
}

QString BackupEntry::backupDate() const
{
    return newestArrival.isEmpty() ? fileTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : newestArrival;
}

struct BackupLibrary::Taking {
    QString path;
    qint64 number = 0;
    bool earlier = false; // the entry of the same path was there before
    bool rowsEnded = false;
    qint64 lastVersionBefore = 0; // the newest version before the take: the versions after it are its own
    // For rows handed over (takeRows): the version hashes the catalog held when the take began, in
    // order, read at the first rows; and each row's id and hash, for temp.Taken once the rows end.
    std::optional<std::vector<qint64>> knownHashes;
    std::vector<std::pair<qint64, qint64>> handed;
    std::optional<Transaction> transaction;
    std::optional<SqliteStatement> addTaken;
    std::optional<SqliteStatement> addRow;
    std::optional<SearchTableFill> searchFill;
};

BackupLibrary::BackupLibrary(const QString& catalogPath) : m_path(catalogPath), m_db(madeWhenMissing(catalogPath))
{
    prepareCatalog(m_db, m_path);
}

BackupLibrary::~BackupLibrary() = default;

qint64 BackupLibrary::newestVersion()
{
    return m_db.query(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM main.Messages")).value(0).toLongLong();
}

QString BackupLibrary::catalogPath(const AppFolders& folders)
{
    return folders.writable(QStringLiteral("BackupLibrary.db"));
}

std::vector<BackupEntry> BackupLibrary::entriesWhere(const QString& condition, const QVariantList& params)
{
    std::vector<BackupEntry> entries;
    RecordSet rows = m_db.query(EntryColumns + condition + ByBackupDate, params);
    for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
        entries.push_back(entryAt(rows));
    return entries;
}

std::vector<BackupEntry> BackupLibrary::entries()
{
    return entriesWhere({}, {});
}

std::optional<BackupEntry> BackupLibrary::entry(qint64 number)
{
    std::vector<BackupEntry> found = entriesWhere(QStringLiteral("WHERE BackupId = ?"), {number});
    return found.empty() ? std::nullopt : std::optional(found.front());
}

std::optional<BackupEntry> BackupLibrary::resolve(const QString& numberOrPath)
{
    bool isNumber = false;
    const qint64 number = numberOrPath.toLongLong(&isNumber);
    if (isNumber)
        return entry(number);
    std::vector<BackupEntry> found =
        entriesWhere(QStringLiteral("WHERE Path = ?"), {QDir::cleanPath(QFileInfo(numberOrPath).absoluteFilePath())});
    return found.empty() ? std::nullopt : std::optional(found.front());
}

bool BackupLibrary::unchanged(const BackupEntry& entry)
{
    const std::optional<BackupFingerprint> now = fingerprintOf(entry.path);
    return now && *now == entry.fingerprint;
}

qint64 BackupLibrary::take(const QString& backupPath, const QString& storePath, const std::function<void()>& stillWorking)
{
    // SQLite calls back every so many steps of its statements; a take of a large backup runs for seconds.
    struct Ticking {
        sqlite3* db;
        ~Ticking() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } ticking{m_db.handle()};
    if (stillWorking)
        sqlite3_progress_handler(m_db.handle(), 100000, [](void* tick) {
            (*static_cast<const std::function<void()>*>(tick))();
            return 0;
        }, const_cast<std::function<void()>*>(&stillWorking));

    const Attached store(m_db, storePath);
    try {
        beginTake(backupPath);
        m_db.exec(QStringLiteral("INSERT INTO temp.Incoming (StoreRowId, ContentHash, %1)"
                                 " SELECT rowid, dw_content_hash(%1), %1 FROM taken.Messages ORDER BY rowid;"
                                 "INSERT INTO temp.Taken (StoreRowId, ContentHash) SELECT StoreRowId, ContentHash FROM temp.Incoming")
                      .arg(messageColumnList()));
        m_db.exec(QString::fromLatin1(AddVersions).arg(messageColumnList()));
        m_db.exec(QString::fromLatin1(FindVersions));
        return endTake(std::nullopt);
    } catch (...) {
        abandonTake();
        throw;
    }
}

qint64 BackupLibrary::finishTake(const QString& storePath, qint64 rowsTaken, qint64 lastRowId)
{
    const Attached store(m_db, storePath);
    try {
        const qint64 number = endTake(std::pair(rowsTaken, lastRowId));
        if (number == 0)
            abandonTake();
        return number;
    } catch (...) {
        abandonTake();
        throw;
    }
}

void BackupLibrary::beginTake(const QString& backupPath)
{
    // A take reads the catalog's indexes all over and builds tables of its own: both kept in memory.
    m_db.exec(QStringLiteral("PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY"));
    m_taking = std::make_unique<Taking>();
    m_taking->path = QDir::cleanPath(QFileInfo(backupPath).absoluteFilePath());
    m_taking->transaction.emplace(m_db, Transaction::Kind::Immediate);
    // The entry of the same path is taken in anew under its number: its file's details and owners
    // replaced, and its runs changed only where its versions changed.
    const std::optional<BackupEntry> earlier = resolve(m_taking->path);
    m_taking->earlier = earlier.has_value();
    m_taking->number = earlier ? earlier->number
                               : m_db.query(QStringLiteral("SELECT coalesce(max(BackupId), 0) + 1 FROM Backups")).value(0).toLongLong();
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Incoming; DROP TABLE IF EXISTS temp.Taken; DROP TABLE IF EXISTS temp.Held;"
                             "CREATE TEMP TABLE Incoming (StoreRowId INTEGER PRIMARY KEY, ContentHash INTEGER NOT NULL, %1);"
                             "CREATE TEMP TABLE Taken (StoreRowId INTEGER PRIMARY KEY, ContentHash INTEGER NOT NULL, MessageRowId INTEGER)")
                  .arg(messageColumnDefinitions()));
    m_taking->addTaken = m_db.prepare(QStringLiteral("INSERT INTO temp.Taken (StoreRowId, ContentHash) VALUES (?, ?)"));
    m_taking->addRow = m_db.prepare(QStringLiteral("INSERT INTO temp.Incoming (StoreRowId, ContentHash, %1) VALUES (?, ?%2)")
                                        .arg(messageColumnList(), QStringLiteral(", ?").repeated(std::size(StoredColumns))));
    m_taking->searchFill.emplace(m_db, SearchTableFill::OwnerIndex::None);
    m_taking->lastVersionBefore = newestVersion();
}

void BackupLibrary::takeRows(const std::vector<StoredRow>& rows)
{
    // Whether the catalog has a row's version is looked up in memory; only new versions go to SQL now,
    // to be added. The rows go into temp.Taken, and get their versions, in one pass once they end.
    if (!m_taking->knownHashes) {
        std::vector<qint64>& known = m_taking->knownHashes.emplace();
        m_db.eachRow(QStringLiteral("SELECT ContentHash FROM main.Messages ORDER BY ContentHash"), {},
                     [&](const SqliteStatement& row) { known.push_back(row.integer(0)); });
    }
    bool added = false;
    for (const StoredRow& row : rows) {
        const qint64 hash = versionHashOf(row.values);
        m_taking->handed.emplace_back(row.rowId, hash);
        if (!std::binary_search(m_taking->knownHashes->begin(), m_taking->knownHashes->end(), hash)) {
            m_taking->addRow->run(QVariantList{row.rowId, hash} + row.values);
            added = true;
        }
    }
    if (added)
        m_db.exec(QString::fromLatin1(AddVersions).arg(messageColumnList()));
}

void BackupLibrary::rowsEnded()
{
    if (m_taking->rowsEnded)
        return;
    if (!m_taking->handed.empty()) {
        for (const auto& [rowId, hash] : m_taking->handed)
            m_taking->addTaken->run({rowId, hash});
        m_taking->handed = {};
        m_db.exec(QString::fromLatin1(FindVersions));
    }
    // The search rows of the versions the take added, in one pass.
    const qint64 newest = newestVersion();
    if (newest > m_taking->lastVersionBefore)
        m_taking->searchFill->addAfter(m_taking->lastVersionBefore, newest);
    m_db.exec(QString::fromLatin1(JoinRuns).arg(m_taking->number));
    if (m_taking->earlier)
        m_db.exec(QString::fromLatin1(LeaveEntry).arg(m_taking->number).arg(QStringLiteral("AND MessageRowId NOT IN (SELECT MessageRowId FROM temp.Taken WHERE MessageRowId IS NOT NULL)")));
    m_taking->rowsEnded = true;
}

qint64 BackupLibrary::endTake(const std::optional<std::pair<qint64, qint64>>& handed)
{
    // The store's figures in one pass over its messages.
    RecordSet completed = m_db.query(QStringLiteral(
        "SELECT (SELECT RecordsRead FROM taken.ImportCompleted), (SELECT count(*) FROM taken.Users), count(*), max(ArrivalTime),"
        " coalesce(max(rowid), 0) FROM taken.Messages"));
    completed.moveFirst();
    if (handed && (completed.value(2).toLongLong() != handed->first || completed.value(4).toLongLong() != handed->second))
        return 0;
    const qint64 number = m_taking->number;
    const std::optional<BackupFingerprint> print = fingerprintOf(m_taking->path);
    if (!print)
        throw Failure(ErrFileAccess, QStringLiteral("Cannot read %1").arg(m_taking->path));
    rowsEnded();
    if (m_taking->earlier)
        removeDetails(number);
    const QVariant records = completed.value(0);
    m_db.run(QStringLiteral("INSERT INTO Backups (BackupId, Path, Size, Modified, Device, Inode, Sample, FileTime, NewestArrival,"
                            " Owners, Messages, RecordsRead, ImportedAt, Complete) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {number, m_taking->path, print->size, print->modified, print->device, print->inode,
              QString::fromLatin1(print->sample),
              QDateTime::fromMSecsSinceEpoch(print->modified / 1'000'000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              completed.value(3), completed.value(1), completed.value(2), records.isNull() ? 0 : records,
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), !records.isNull()});
    m_db.run(QStringLiteral("INSERT INTO BackupUsers (BackupId, Alias, DisplayName, SMTPAddress, SMTPAddressKey)"
                            " SELECT ?, Alias, DisplayName, SMTPAddress, SMTPAddressKey FROM taken.Users ORDER BY rowid"),
             {number});
    m_taking->addTaken.reset();
    m_taking->addRow.reset();
    m_taking->searchFill.reset();
    m_db.exec(QStringLiteral("DROP TABLE temp.Incoming; DROP TABLE temp.Taken"));
    m_taking->transaction->commit();
    m_taking.reset();
    return number;
}

void BackupLibrary::abandonTake()
{
    m_taking.reset();
}

void BackupLibrary::remove(qint64 number)
{
    Transaction removing(m_db, Transaction::Kind::Immediate);
    m_db.exec(QString::fromLatin1(LeaveEntry).arg(number).arg(QString()));
    removeDetails(number);
    removing.commit();
}

void BackupLibrary::removeDetails(qint64 number)
{
    m_db.run(QStringLiteral("DELETE FROM BackupUsers WHERE BackupId = ?"), {number});
    m_db.run(QStringLiteral("DELETE FROM Backups WHERE BackupId = ?"), {number});
}

QString BackupLibrary::storeOf(qint64 number) const
{
    return entryStoreAddress(m_path, number);
}

OpenedBackup BackupLibrary::open(qint64 number)
{
    const std::optional<BackupEntry> listed = entry(number);
    if (!listed)
        throw Failure(ErrFileNotFound, QStringLiteral("There is no backup %1 in the backup library").arg(number));
    return OpenedBackup::open(listed->path, storeOf(number));
}

} // namespace dw
