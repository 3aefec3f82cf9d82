#include "store/StoreSchema.h"

#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"
#include "store/Transaction.h"

namespace dw {

namespace {

int storeVersion(SqliteDb& db)
{
    RecordSet version = db.query(QStringLiteral("PRAGMA user_version"));
    return version.moveFirst() ? version.value(0).toInt() : 0;
}

// Version 2. Owners by number (MessageOwners), arrival times as seconds: small index entries, so an
// owner's long list is read quickly. MessageSearch is sorted by owner and arrival, so a search reads
// its hits in the order it lists them; an owner's messages by row id come from the second index.
// An arrival time that is not a date counts as 0. Fields: the message's searched text
// (searchFieldsUtf8, platform/TextFolding.h).
const char* const SearchTables = R"sql(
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
CREATE INDEX MessageSearchByOwner ON MessageSearch (OwnerId, MessageRowId);
CREATE VIEW MessageSearchRows AS
    SELECT MessageOwners.OwnerId, coalesce(unixepoch(ArrivalTime), 0) AS Arrival, Messages.rowid AS MessageRowId,
           dw_search_fields(CallerANI, FromAddress, FromDisplayName, Subject) AS Fields
    FROM Messages JOIN MessageOwners ON MessageOwners.OwnerKey = dw_fold_case(Messages.ToAddress);
CREATE TRIGGER MessageSearchRemove AFTER DELETE ON Messages BEGIN
    DELETE FROM MessageSearch WHERE OwnerId = (SELECT OwnerId FROM MessageOwners WHERE OwnerKey = dw_fold_case(OLD.ToAddress))
                                AND MessageRowId = OLD.rowid;
END;
CREATE TRIGGER MessageSearchChange AFTER UPDATE ON Messages BEGIN
    DELETE FROM MessageSearch WHERE OwnerId = (SELECT OwnerId FROM MessageOwners WHERE OwnerKey = dw_fold_case(OLD.ToAddress))
                                AND MessageRowId = OLD.rowid;
    INSERT OR IGNORE INTO MessageOwners (OwnerKey) VALUES (dw_fold_case(NEW.ToAddress));
    INSERT INTO MessageSearch SELECT * FROM MessageSearchRows WHERE MessageRowId = NEW.rowid;
END;
)sql";

// Keeps the search table up to date as messages are added one by one.
const char* const SearchAddTrigger = R"sql(
CREATE TRIGGER IF NOT EXISTS MessageSearchAdd AFTER INSERT ON Messages BEGIN
    INSERT OR IGNORE INTO MessageOwners (OwnerKey) VALUES (dw_fold_case(NEW.ToAddress));
    INSERT INTO MessageSearch SELECT * FROM MessageSearchRows WHERE MessageRowId = NEW.rowid;
END;
)sql";

} // namespace

void setSearchTriggerAside(SqliteDb& db)
{
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS MessageSearchAdd"));
}

SearchTableFill::SearchTableFill(SqliteDb& db)
    : m_owners(db.prepare(QStringLiteral("INSERT OR IGNORE INTO MessageOwners (OwnerKey) SELECT dw_fold_case(ToAddress) "
                                         "FROM Messages WHERE rowid > ?"))),
      m_rows(db.prepare(QStringLiteral("INSERT INTO MessageSearch SELECT * FROM MessageSearchRows WHERE MessageRowId > ?")))
{
}

void SearchTableFill::addAfter(qint64 rowId)
{
    m_owners.run({rowId});
    m_rows.run({rowId});
}

void restoreSearchTrigger(SqliteDb& db)
{
    db.exec(QString::fromLatin1(SearchAddTrigger));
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
    if (check() == MessageStoreVersion)
        return;
    db.exec(QString::fromLatin1(SearchTables));
    SearchTableFill(db).addAfter(0);
    restoreSearchTrigger(db);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(MessageStoreVersion));
    upgrade.commit();
}

} // namespace dw
