#pragma once
// The message store: one SQLite file per opened backup (AppFolders::messageStore), made from the empty
// template. The import appends through MessageStoreWriter; everything else reads it through
// MessageStoreReader.

#include "platform/AppContext.h"
#include "platform/SqliteDb.h"
#include "store/StoreSchema.h"
#include "store/StoredMessage.h"
#include "store/Transaction.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dw {

// Replaces the store of the named backup (file-name part of its path) by a fresh copy of the template
// and makes it the current store (ctx.MessageStoreConnectString). Returns whether a fresh store is in
// place; what went wrong is added to problems, as the texts the window shows.
bool StartNewMessageFile(AppContext& ctx, const QString& backupFileName, QStringList& problems);

// Told of every message row a MessageStoreWriter adds, as it adds it (the backup library takes the rows
// in while the import runs).
class StoredRowSink {
public:
    virtual ~StoredRowSink() = default;
    // The row's id in the store and its values as bound, in the order of StoredColumns.
    virtual void rowStored(qint64 rowId, const QVariantList& values) = 0;
    // No further row comes (told by the import before its last commit).
    virtual void rowsEnded() {}
};

// Appends rows to a store in one transaction (a batch) until commit(), so the import is fast and a
// failure never leaves a half-written row: whatever was added before it is committed by commit() or
// the destructor, unless SQLite itself dropped the open batch (a full disk). A batch reaches the disk
// at the latest with the one that marks the import complete. Throws Failure when the store cannot be
// opened or written.
class MessageStoreWriter {
public:
    // rows, when given, is told of every message row added.
    explicit MessageStoreWriter(const QString& storePath, StoredRowSink* rows = nullptr);
    ~MessageStoreWriter();
    MessageStoreWriter(const MessageStoreWriter&) = delete;
    MessageStoreWriter& operator=(const MessageStoreWriter&) = delete;

    // Whether an owner with this address exists, ignoring letter case.
    bool hasUser(const QString& smtpAddress);
    void addUser(const QString& alias, const QString& smtpAddress, const QString& displayName);
    void addMessage(const StoredMessage& message);
    // Ends the current batch (all rows added since the last commit); the next row starts a new one.
    void commit();
    // Ends the import: the summary's counts go in right after the last batch, and from then on the
    // store counts as holding its whole backup.
    void markImportComplete(double totalMessages, int recordCount);
    // Takes back every owner and message of the store (an import whose backup could not be extracted
    // after all), in one transaction.
    void removeAll();

private:
    void beginIfNeeded();
    void fillSearchTable();

    SqliteDb m_db;
    StoredRowSink* m_rows;
    SqliteStatement m_findUser;
    SqliteStatement m_addUser;
    SqliteStatement m_addMessage;
    SqliteStatement m_lastRowId;
    std::vector<SqliteStatement> m_removeAll; // prepared when first needed
    std::optional<SearchTableFill> m_searchFill; // once the store has its search tables
    std::optional<Transaction> m_batch;
    qint64 m_searchedUpTo = 0; // the row id of Messages up to which the search table is filled
    int m_rowsWithTrigger = 0; // messages of the batch that the store's search trigger took
    bool m_searchTriggerAside = false;
    qint64 m_lastMessage = 0;
    // Owners known to be in the store (addresses folded as the store compares them): most messages
    // of an import go to an owner met before.
    QSet<QString> m_knownOwners;
};

} // namespace dw
