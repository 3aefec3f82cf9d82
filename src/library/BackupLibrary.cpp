#include "library/BackupLibrary.h"

#include "library/CatalogSchema.h"
#include "platform/AppFolders.h"
#include "platform/ErrorReport.h"
#include "store/StoredMessage.h"
#include "store/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <cstring>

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

// The identity of a message's version: a hash of every column as stored (type and value).
qint64 contentHash(const SqliteStatement& row, int first, int count)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int i = first; i < first + count; ++i) {
        const char type = char('0' + int(row.stored(i)));
        hash.addData(QByteArrayView(&type, 1));
        const QByteArray value = row.stored(i) == SqliteStatement::Stored::Text ? row.utf8(i).toByteArray()
                                                                                : row.storedValue(i).toString().toUtf8();
        const qint64 length = value.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        hash.addData(value);
    }
    qint64 key = 0;
    std::memcpy(&key, hash.result().constData(), sizeof key);
    return key;
}

} // namespace

QString BackupEntry::backupDate() const
{
    return newestArrival.isEmpty() ? fileTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : newestArrival;
}

BackupLibrary::BackupLibrary(const QString& catalogPath) : m_path(catalogPath), m_db(madeWhenMissing(catalogPath))
{
    prepareCatalog(m_db, m_path);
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

qint64 BackupLibrary::take(const QString& backupPath, const QString& storePath)
{
    const QString path = QDir::cleanPath(QFileInfo(backupPath).absoluteFilePath());
    const std::optional<BackupFingerprint> print = fingerprintOf(path);
    if (!print)
        throw Failure(ErrFileAccess, QStringLiteral("Cannot read %1").arg(path));
    m_db.run(QStringLiteral("ATTACH DATABASE ? AS taken"), {storePath});
    struct Detach {
        SqliteDb& db;
        ~Detach() { db.exec(QStringLiteral("DETACH DATABASE taken")); }
    } detach{m_db};

    Transaction taking(m_db, Transaction::Kind::Immediate);
    const std::optional<BackupEntry> earlier = resolve(path);
    if (earlier)
        removeRows(earlier->number);
    RecordSet completed = m_db.query(QStringLiteral(
        "SELECT (SELECT RecordsRead FROM taken.ImportCompleted), (SELECT count(*) FROM taken.Users),"
        " (SELECT count(*) FROM taken.Messages), (SELECT max(ArrivalTime) FROM taken.Messages)"));
    completed.moveFirst();
    const QVariant records = completed.value(0);
    m_db.run(QStringLiteral("INSERT INTO Backups (BackupId, Path, Size, Modified, Device, Inode, Sample, FileTime, NewestArrival,"
                            " Owners, Messages, RecordsRead, ImportedAt, Complete) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {earlier ? QVariant(earlier->number) : QVariant(), path, print->size, print->modified, print->device, print->inode,
              QString::fromLatin1(print->sample),
              QDateTime::fromMSecsSinceEpoch(print->modified / 1'000'000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              completed.value(3), completed.value(1), completed.value(2), records.isNull() ? 0 : records,
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), !records.isNull()});
    const qint64 number = sqlite3_last_insert_rowid(m_db.handle());
    m_db.run(QStringLiteral("INSERT INTO BackupUsers (BackupId, Alias, DisplayName, SMTPAddress, SMTPAddressKey)"
                            " SELECT ?, Alias, DisplayName, SMTPAddress, SMTPAddressKey FROM taken.Users ORDER BY rowid"),
             {number});

    // Each message of the store: a version the catalog holds already, or a new one with its search row.
    SqliteStatement messages = m_db.prepare(
        QStringLiteral("SELECT %1, o.OwnerKey, s.Arrival, s.Fields FROM taken.MessageSearch AS s"
                       " JOIN taken.MessageOwners AS o ON o.OwnerId = s.OwnerId JOIN taken.Messages AS m ON m.rowid = s.MessageRowId")
            .arg(messageColumnList(QStringLiteral("m"))));
    SqliteStatement known = m_db.prepare(QStringLiteral("SELECT rowid FROM main.Messages WHERE ContentHash = ?"));
    SqliteStatement addMessage = m_db.prepare(QStringLiteral("INSERT INTO main.Messages (%1, ContentHash) VALUES "
                                                             "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                                  .arg(messageColumnList()));
    SqliteStatement addOwner = m_db.prepare(QStringLiteral("INSERT OR IGNORE INTO main.MessageOwners (OwnerKey) VALUES (?)"));
    SqliteStatement ownerId = m_db.prepare(QStringLiteral("SELECT OwnerId FROM main.MessageOwners WHERE OwnerKey = ?"));
    SqliteStatement addSearch = m_db.prepare(
        QStringLiteral("INSERT OR IGNORE INTO main.MessageSearch (OwnerId, Arrival, MessageRowId, Fields) VALUES (?, ?, ?, ?)"));
    SqliteStatement present = m_db.prepare(QStringLiteral("INSERT OR IGNORE INTO Presence (BackupId, MessageRowId) VALUES (?, ?)"));
    QHash<QString, qint64> owners;
    constexpr int Columns = 14;
    for (bool more = messages.first({}); more; more = messages.next()) {
        const qint64 hash = contentHash(messages, 0, Columns);
        qint64 rowId = 0;
        if (known.first({hash})) {
            rowId = known.integer(0);
            known.reset();
        } else {
            QVariantList values;
            for (int i = 0; i < Columns; ++i)
                values.append(messages.storedValue(i));
            values.append(hash);
            addMessage.run(values);
            rowId = sqlite3_last_insert_rowid(m_db.handle());
            const QString ownerKey = messages.column(Columns).toString();
            auto owner = owners.find(ownerKey);
            if (owner == owners.end()) {
                addOwner.run({ownerKey});
                ownerId.first({ownerKey});
                owner = owners.insert(ownerKey, ownerId.integer(0));
                ownerId.reset();
            }
            addSearch.run({*owner, messages.storedValue(Columns + 1), rowId, messages.storedValue(Columns + 2)});
        }
        present.run({number, rowId});
    }
    taking.commit();
    return number;
}

void BackupLibrary::remove(qint64 number)
{
    Transaction removing(m_db, Transaction::Kind::Immediate);
    removeRows(number);
    removing.commit();
}

void BackupLibrary::removeRows(qint64 number)
{
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Removed"));
    m_db.run(QStringLiteral("CREATE TEMP TABLE Removed AS SELECT MessageRowId FROM Presence WHERE BackupId = %1").arg(number));
    m_db.run(QStringLiteral("DELETE FROM Presence WHERE BackupId = ?"), {number});
    m_db.run(QStringLiteral("DELETE FROM temp.Removed WHERE EXISTS (SELECT 1 FROM Presence AS p WHERE p.MessageRowId = Removed.MessageRowId)"));
    m_db.run(QStringLiteral(
        "DELETE FROM main.MessageSearch WHERE (OwnerId, MessageRowId) IN (SELECT o.OwnerId, m.rowid FROM temp.Removed AS r"
        " JOIN main.Messages AS m ON m.rowid = r.MessageRowId JOIN main.MessageOwners AS o ON o.OwnerKey = dw_fold_case(m.ToAddress))"));
    m_db.run(QStringLiteral("DELETE FROM main.Messages WHERE rowid IN (SELECT MessageRowId FROM temp.Removed)"));
    m_db.exec(QStringLiteral("DROP TABLE temp.Removed"));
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
