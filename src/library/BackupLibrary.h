#pragma once
// The library of backups: every imported backup is an entry of one catalog database in the data
// folder (BackupLibrary.db). Each message is kept there once, as one version of its row (object id
// and a hash of the whole row: a changed row is a new version), with the entries that hold it
// (table Presence, as runs of entry numbers), so thirty nightly backups of mostly the same messages
// cost little more than one, a find across them searches each message once, and what changed between
// two is a set difference on that key. An entry is read like a message store: storeOf() gives the
// address that the store's readers open (a connection to the catalog whose views Messages, Users,
// MessageSearch, ... show that entry alone), at once whatever its size. Nothing here prints or asks:
// results come back as values and rows; Failure is thrown when the catalog cannot be read or written.

#include "backup/OpenedBackup.h"
#include "library/BackupFingerprint.h"
#include "platform/SqliteDb.h"
#include "store/MessageMatcher.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dw {

class AppFolders;

struct BackupEntry {
    qint64 number = 0; // the entry's number, kept while it is listed
    QString path;      // absolute
    BackupFingerprint fingerprint;
    QDateTime fileTime;   // the file's modification time
    QString newestArrival; // the newest arrival time in it as stored ("yyyy-MM-dd HH:mm:ss"); empty without messages
    int owners = 0;
    qint64 messages = 0;
    qint64 recordsRead = 0;
    QDateTime importedAt;
    bool complete = false; // its import ran to its end

    // The backup's date: its newest arrival, else the file's time; entries are sorted by it.
    QString backupDate() const;
};

// A message row of a store as its writer bound it (StoredRowSink): its row id there, then its values in
// the order of StoredColumns.
struct StoredRow {
    qint64 rowId = 0;
    QVariantList values;
};

struct ComparisonFilter {
    QString owner; // an owner's address (letter case ignored); empty: every owner
    bool gone = true;
    bool added = true;
    QString since; // arrival from this day on ("yyyy-MM-dd"); empty: any
    QString until; // arrival up to this day; empty: any
};

class BackupLibrary {
public:
    // Opens the catalog at this path, made when missing.
    explicit BackupLibrary(const QString& catalogPath);
    ~BackupLibrary();
    // The catalog of a data folder.
    static QString catalogPath(const AppFolders& folders);

    // Every entry, by backup date (then number).
    std::vector<BackupEntry> entries();
    std::optional<BackupEntry> entry(qint64 number);
    // The entry of a backup as the user names it: its number, or its path (relative to the current
    // folder, or absolute).
    std::optional<BackupEntry> resolve(const QString& numberOrPath);
    // Whether the entry's file is still the file that was taken in (same fingerprint).
    static bool unchanged(const BackupEntry& entry);

    // Takes the backup, freshly imported into the message store at storePath, into the library: a new
    // entry, or the entry of the same path anew (keeping its number). Returns the entry's number.
    // stillWorking, when given, is called now and then while it works.
    qint64 take(const QString& backupPath, const QString& storePath, const std::function<void()>& stillWorking = {});
    // The same take in steps, while the backup is imported (ConcurrentTake), all of it one transaction
    // of the catalog:
    // - beginTake;
    // - takeRows with the rows as the store's writer adds them, in order: hashes them, and adds the
    //   versions the catalog lacks;
    // - rowsEnded once the last rows are in (or else finishTake does it): finds the rows' versions, makes
    //   the new ones' search rows, puts the entry into the runs of the versions it holds and out of those
    //   it no longer holds;
    // - finishTake with the store the rows went to, the number of rows and the last row id handed over:
    //   the entry's details, and the commit. It returns the entry's number, or 0 when the store does not
    //   hold those rows (a batch it could not keep): nothing is taken in then.
    // abandonTake takes back what was done.
    void beginTake(const QString& backupPath);
    void takeRows(const std::vector<StoredRow>& rows);
    void rowsEnded();
    qint64 finishTake(const QString& storePath, qint64 rowsTaken, qint64 lastRowId);
    void abandonTake();
    // Removes the entry and every message only it held.
    void remove(qint64 number);

    // The address that the message store's readers open to read the entry as a store of its own.
    QString storeOf(qint64 number) const;
    // The entry as the opened backup (its file and storeOf), at once whatever its size: the state is
    // read from the catalog. Throws Failure when there is no such entry.
    OpenedBackup open(qint64 number);

    // The messages of `older` that `newer` no longer holds ("gone") and the ones new in it ("new"), by
    // owner, then arrival: a changed row of a message both hold is neither. Each row: Change ("gone" or
    // "new"), MessageObjectID, ToAddress, ArrivalTime, CallerANI, Subject.
    void compare(qint64 older, qint64 newer, const ComparisonFilter& filter,
                 const std::function<void(const SqliteStatement&)>& row);
    // Every message of any entry that meets the criteria, once, by owner and arrival: the owner's
    // address (column "Owner"), every Messages column, then Backups (how many entries hold it),
    // First and Last (the paths of the oldest and newest of them by backup date), FirstNumber and
    // LastNumber (their numbers).
    void findAcross(const MessageCriteria& criteria, const std::function<void(const SqliteStatement&)>& row);
    // The entries that hold a message with this object id, by backup date.
    std::vector<BackupEntry> history(const QString& objectId);

private:
    std::vector<BackupEntry> entriesWhere(const QString& condition, const QVariantList& params);
    // The entry's row and its owners, inside the caller's transaction.
    void removeDetails(qint64 number);
    // The row id of the catalog's newest version.
    qint64 newestVersion();
    // The entry's details from the attached store `taken`, the versions it no longer holds left, the
    // transaction committed. Returns the entry's number; 0 (and nothing done) when handed (the rows
    // handed over and the last row id) is not what the store holds.
    qint64 endTake(const std::optional<std::pair<qint64, qint64>>& handed);

    // A store attached as `taken` while it is in scope.
    class Attached {
    public:
        Attached(SqliteDb& db, const QString& storePath);
        ~Attached();
        Attached(const Attached&) = delete;
        Attached& operator=(const Attached&) = delete;

    private:
        SqliteDb& m_db;
    };

    // The take in hand.
    struct Taking;

    QString m_path;
    SqliteDb m_db;
    std::unique_ptr<Taking> m_taking;
};

} // namespace dw
