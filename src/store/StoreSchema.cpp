#include "store/StoreSchema.h"

#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"
#include "store/Transaction.h"

#include <sqlite3.h>

namespace dw {

// Version 2. Owners by number (MessageOwners), arrival times as seconds: small index entries, so an
// owner's long list is read quickly. MessageSearch is sorted by owner and arrival, so a search reads
// its hits in the order it lists them; an owner's messages by row id come from the second index.
// An arrival time that is not a date counts as 0. Fields: the message's searched text
// (searchFieldsUtf8, platform/TextFolding.h). The triggers come with version 3.
const char* const SearchTableDefinitions = R"sql(
CREATE TABLE MessageOwners (
    OwnerId  INTEGER PRIMARY KEY,
    OwnerKey TEXT NOT NULL UNIQUE
);
CREATE TABLE MessageSearch (
    OwnerId       INTEGER NOT NULL,
    Arrival       INTEGER NOT NULL,
    MessageRowId  INTEGER NOT NULL,
    Fields        TEXT NOT NULL,
    PRIMARY KEY (OwnerId, Arrival, MessageRowId)
) WITHOUT ROWID;
)sql";

namespace {

int storeVersion(SqliteDb& db)
{
    RecordSet version = db.query(QStringLiteral("PRAGMA user_version"));
    return version.moveFirst() ? version.value(0).toInt() : 0;
}

// Every message's row of MessageSearch (see SearchTableDefinitions), for filling the table and for the triggers.
const char* const SearchRows =
    "SELECT MessageOwners.OwnerId, coalesce(unixepoch(ArrivalTime), 0), Messages.rowid,"
    " dw_search_fields(CallerANI, FromAddress, FromDisplayName, Subject)"
    " FROM Messages JOIN MessageOwners ON MessageOwners.OwnerKey = dw_fold_case(Messages.ToAddress)";

// Version 2: the search tables (SearchTableDefinitions) with the owners' index, filled from the rows
// already there.
const char* const SearchTables = R"sql(
%2;
INSERT OR IGNORE INTO MessageOwners (OwnerKey) SELECT dw_fold_case(ToAddress) FROM Messages;
INSERT INTO MessageSearch %1;
)sql";

// An owner's messages by row id.
const char* const SearchByOwnerIndex = "CREATE INDEX MessageSearchByOwner ON MessageSearch (OwnerId, MessageRowId)";

// Version 3: nothing a plain SQLite lacks is needed to read the store. The address indexes of earlier
// versions named the program's own collation, and a view its own functions; every tool without them
// failed on ordinary queries ("no such collation sequence"). Owners are now looked up by a folded key
// column (Users.SMTPAddressKey, dw_fold_case) under a plain unique index, and an owner's messages
// through MessageOwners and MessageSearch. The key is written by a trigger, so every writer keeps it;
// of the rows an earlier version let in for one folded address, only the first gets it.
const char* const OwnerKeys = R"sql(
DROP INDEX IF EXISTS MessagesByToAddress;
DROP INDEX IF EXISTS UsersBySMTPAddress;
DROP TRIGGER IF EXISTS MessageSearchAdd;
DROP TRIGGER IF EXISTS MessageSearchRemove;
DROP TRIGGER IF EXISTS MessageSearchChange;
DROP VIEW IF EXISTS MessageSearchRows;
ALTER TABLE Users ADD COLUMN SMTPAddressKey TEXT;
UPDATE Users SET SMTPAddressKey = dw_fold_case(SMTPAddress)
    WHERE rowid IN (SELECT min(rowid) FROM Users GROUP BY dw_fold_case(SMTPAddress));
CREATE UNIQUE INDEX UsersBySMTPAddressKey ON Users (SMTPAddressKey);
CREATE TRIGGER UsersKeyAdd AFTER INSERT ON Users BEGIN
    UPDATE Users SET SMTPAddressKey = dw_fold_case(NEW.SMTPAddress) WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER UsersKeyChange AFTER UPDATE OF SMTPAddress ON Users BEGIN
    UPDATE Users SET SMTPAddressKey = dw_fold_case(NEW.SMTPAddress) WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER MessageSearchRemove AFTER DELETE ON Messages BEGIN
    DELETE FROM MessageSearch WHERE OwnerId = (SELECT OwnerId FROM MessageOwners WHERE OwnerKey = dw_fold_case(OLD.ToAddress))
                                AND MessageRowId = OLD.rowid;
END;
CREATE TRIGGER MessageSearchChange AFTER UPDATE ON Messages BEGIN
    DELETE FROM MessageSearch WHERE OwnerId = (SELECT OwnerId FROM MessageOwners WHERE OwnerKey = dw_fold_case(OLD.ToAddress))
                                AND MessageRowId = OLD.rowid;
    INSERT OR IGNORE INTO MessageOwners (OwnerKey) VALUES (dw_fold_case(NEW.ToAddress));
    INSERT INTO MessageSearch %1 WHERE Messages.rowid = NEW.rowid;
END;
)sql";

// Keeps the search table up to date as messages are added one by one (the import sets it aside and
// fills the table with SearchTableFill instead).
const char* const SearchAddTrigger = R"sql(
CREATE TRIGGER IF NOT EXISTS MessageSearchAdd AFTER INSERT ON Messages BEGIN
    INSERT OR IGNORE INTO MessageOwners (OwnerKey) VALUES (dw_fold_case(NEW.ToAddress));
    INSERT INTO MessageSearch %1 WHERE Messages.rowid = NEW.rowid;
END;
)sql";

} // namespace

void setSearchTriggerAside(SqliteDb& db)
{
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS MessageSearchAdd"));
}

SearchTableFill::SearchTableFill(SqliteDb& db, OwnerIndex ownerIndex)
    : m_db(db),
      m_ownerIndex(ownerIndex),
      m_owners(db.prepare(QStringLiteral("INSERT OR IGNORE INTO MessageOwners (OwnerKey) SELECT dw_fold_case(ToAddress) "
                                         "FROM Messages WHERE rowid > ?"))),
      m_rows(db.prepare(QStringLiteral("INSERT INTO MessageSearch ") + QLatin1String(SearchRows) +
                        QStringLiteral(" WHERE Messages.rowid > ? ORDER BY 1, 2, 3")))
{
}

void SearchTableFill::addAfter(qint64 rowId, qint64 lastRowId)
{
    // The rows go in sorted as the table keeps them, each after the one before. For many rows the
    // owners' index is made again afterwards, in one pass, instead of taking every row where it
    // belongs; fewer go into it directly, which spares the two schema changes (after each of them
    // every statement of the connection is prepared again).
    const bool remakeIndex = m_ownerIndex == OwnerIndex::Kept && lastRowId - rowId >= 1000;
    m_db.exec(QStringLiteral("SAVEPOINT SearchTableFill"));
    try {
        m_owners.run({rowId});
        if (remakeIndex)
            m_db.exec(QStringLiteral("DROP INDEX MessageSearchByOwner"));
        m_rows.run({rowId});
        if (remakeIndex)
            m_db.exec(QLatin1String(SearchByOwnerIndex));
        m_db.exec(QStringLiteral("RELEASE SearchTableFill"));
    } catch (const Failure&) {
        // All of it goes back (the index included), unless SQLite has already ended the transaction.
        if (!sqlite3_get_autocommit(m_db.handle()))
            sqlite3_exec(m_db.handle(), "ROLLBACK TO SearchTableFill; RELEASE SearchTableFill", nullptr, nullptr, nullptr);
        throw;
    }
}

void restoreSearchTrigger(SqliteDb& db)
{
    db.exec(QString::fromLatin1(SearchAddTrigger).arg(QLatin1String(SearchRows)));
}

void prepareMessageStore(SqliteDb& db, const QString& storePath)
{
    const auto check = [&] {
        const int version = storeVersion(db);
        if (version > MessageStoreVersion)
            throw Failure(ErrInvalidCall, QStringLiteral("The message store %1 was made by a newer version of Dredgewell")
                                              .arg(storePath));
        return version;
    };
    if (check() == MessageStoreVersion)
        return;
    // Another program may be bringing it up at the same time: look again under the write lock.
    Transaction upgrade(db, Transaction::Kind::Immediate);
    const int version = check();
    if (version == MessageStoreVersion)
        return;
    if (version < 2)
        db.exec(QLatin1String(SearchTableDefinitions) + QString::fromLatin1(SearchTables).arg(QLatin1String(SearchRows), QLatin1String(SearchByOwnerIndex)));
    db.exec(QString::fromLatin1(OwnerKeys).arg(QLatin1String(SearchRows)));
    restoreSearchTrigger(db);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(MessageStoreVersion));
    upgrade.commit();
}

} // namespace dw
