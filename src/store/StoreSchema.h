#pragma once
// The message store's tables come from the empty template (install/EmptyMessages.sql), which records
// their version in the file's user_version:
//   1  Messages, Users (owners), BackupArchive and BackupArchiveMembers (the member index), and
//      ImportCompleted (a row once the import ran to its end; stores made before it lack the table).
//   2  adds MessageOwners and MessageSearch: every message's owner and searched fields, folded as they are
//      compared (platform/TextFolding.h), kept by triggers on Messages.
//   3  any SQLite reads every table: no index names the program's own collation, no view its own
//      functions. Users.SMTPAddressKey (the address folded, kept by triggers) under a plain unique
//      index finds an owner; MessageOwners and MessageSearch find an owner's messages.
// The program brings a store of an older version up to this one when it opens it, from the rows
// already there; the template is at version 1. Stores made before the version was recorded
// (user_version 0) hold the same tables as version 1. Stores of versions 0 to 2 carry address indexes
// in the collation UNICODE_NOCASE (0: possibly in NOCASE), which the upgrade drops.
// The member list BackupArchiveMembers of new stores is a plain table; older ones have a full-text
// table of the same name and columns, and the program reads either. The import fills the search table
// with one statement for many rows instead of the row trigger (see below).

#include "platform/SqliteDb.h"

#include <QString>
#include <QtGlobal>

namespace dw {


inline constexpr int MessageStoreVersion = 3;

// The tables MessageOwners and MessageSearch as a store of this version has them (its owners' index
// and triggers apart).
extern const char* const SearchTableDefinitions;

// The import fills the search table once for the rows of a batch rather than row by row (one
// statement does what the row trigger does for each row): once a batch has more than a few rows, the
// trigger MessageSearchAdd is set aside inside its transaction, and before the commit it is back, so
// every committed state of the store has it.
void setSearchTriggerAside(SqliteDb& db);
void restoreSearchTrigger(SqliteDb& db);
// The statements that add messages to MessageOwners and MessageSearch, prepared once for an import
// (or for the backup library's take, whose search table has no owners' index).
class SearchTableFill {
public:
    enum class OwnerIndex { Kept, None };
    // Throws Failure when the store lacks the search tables.
    explicit SearchTableFill(SqliteDb& db, OwnerIndex ownerIndex = OwnerIndex::Kept);
    // Adds the messages after rowId up to lastRowId, the last one there: all of them, or none (Failure).
    void addAfter(qint64 rowId, qint64 lastRowId);

private:
    SqliteDb& m_db;
    OwnerIndex m_ownerIndex;
    SqliteStatement m_owners;
    SqliteStatement m_rows;
};

// Brings a store of an older version up to this one. Throws Failure when the store was made by a
// newer program, whose tables this one may misread, or cannot be changed.
void prepareMessageStore(SqliteDb& db, const QString& storePath);

} // namespace dw
