#include "store/MessageStore.h"

#include "store/StoreSchema.h"

#include "platform/ErrorReport.h"
#include "platform/PrivateFiles.h"
#include "platform/TextFolding.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace dw {

namespace {

QString storeErrorText(const Failure& failure)
{
    return numberedReport(QStringLiteral("(error) "), failure, QStringLiteral("StartNewMessageFile"), OwnerKind::Module,
                          QStringLiteral("modSonaraMessages"));
}

// Brings the store up to this version first: the search table's triggers and the owners' key are in
// place before the first row goes in, and the statements name the current tables.
SqliteStatement findUserStatement(SqliteDb& db, const QString& storePath)
{
    prepareMessageStore(db, storePath);
    return db.prepare(QStringLiteral("SELECT 1 FROM Users WHERE SMTPAddressKey = dw_fold_case(?)"));
}

// How many messages of a batch go in through the store's search trigger before it is set aside.
constexpr int RowsWithSearchTrigger = 16;

} // namespace

bool StartNewMessageFile(AppContext& ctx, const QString& backupFileName, QStringList& problems)
{
    const QString folder = ctx.folders().messageStoreFolder();
    const QString storePath = ctx.folders().messageStore(backupFileName);
    const QString templatePath = ctx.folders().emptyMessageStoreTemplate();
    const auto report = [&problems](const Failure& failure) { problems.append(storeErrorText(failure)); };

    runStep([&] {
        if (!QDir(folder).exists() && !QDir().mkpath(folder))
            throw Failure(ErrPathNotFound, QStringLiteral("Path not found: '%1'").arg(folder));
    }, report);

    if (!QFile::exists(templatePath)) {
        problems.append(QStringLiteral("Can't find the empty messages MDB file - try reinstalling Dredgewell."));
        return false;
    }
    runStep([&] {
        // A journal left beside the store by an import that died would be played back into the new copy.
        QFile::remove(storePath + QStringLiteral("-journal"));
        if (QFile::exists(storePath)) {
            QFile old(storePath);
            old.setPermissions(old.permissions() | QFileDevice::WriteOwner);
            if (!old.remove())
                throw Failure(ErrFileAccess, QStringLiteral("Permission denied: %1").arg(old.errorString()));
        }
    }, report);
    const bool copied = runStep([&] {
        QFile templateFile(templatePath);
        if (!templateFile.copy(storePath))
            throw Failure(ErrFileAccess, QStringLiteral("Path/File access error: %1").arg(templateFile.errorString()));
        // The template may be installed read-only; the store must be writable, and by its owner only.
        QFile::setPermissions(storePath, ownerOnly(QFile::permissions(storePath)) | QFileDevice::WriteOwner);
    }, report);
    ctx.MessageStoreConnectString = storePath;
    return copied;
}

MessageStoreWriter::MessageStoreWriter(const QString& storePath, StoredRowSink* rows)
    : m_db(storePath),
      m_rows(rows),
      m_findUser(findUserStatement(m_db, storePath)),
      m_addUser(m_db.prepare(QStringLiteral("INSERT INTO Users (Alias, SMTPAddress, DisplayName) VALUES (?, ?, ?)"))),
      m_addMessage(m_db.prepare(messageInsertStatement())),
      m_lastRowId(m_db.prepare(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM Messages")))
{
    // The store is brought up to date (findUserStatement) before the first message goes in.
    m_searchFill.emplace(m_db);
    // A batch is as whole as ever when the program dies (the journal takes it back), but its commit
    // does not wait for the disk: only a store whose import ran to its end counts, and its last
    // transaction waits for all before it (markImportComplete). The pages an import keeps changing
    // (the indexes) stay in memory until the commit, and so does what each statement keeps to undo
    // itself (a temporary file would take every page an insert touches).
    m_db.exec(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY"));
}

MessageStoreWriter::~MessageStoreWriter()
{
    try {
        commit();
    } catch (const Failure&) {
        // The store keeps its last committed batch; the caller has already seen the write failure.
    }
}

void MessageStoreWriter::beginIfNeeded()
{
    if (m_batch)
        return;
    m_batch.emplace(m_db);
    m_lastRowId.first({});
    m_searchedUpTo = m_lastMessage = m_lastRowId.integer(0);
    m_lastRowId.reset();
    m_searchTriggerAside = false; // every committed state of the store has it
    m_rowsWithTrigger = 0;
}

void MessageStoreWriter::fillSearchTable()
{
    // A message is never kept without its searched fields. When the rows of all the batch's messages
    // do not fit (a full disk), the newer half of those messages goes and the rest is tried again,
    // so the batch keeps about as many messages as the store can hold.
    std::optional<Failure> failure;
    while (m_lastMessage > m_searchedUpTo) {
        try {
            m_searchFill->addAfter(m_searchedUpTo, m_lastMessage);
            m_searchedUpTo = m_lastMessage;
        } catch (const Failure& f) {
            if (!failure)
                failure = f;
            if (!m_batch->active()) {
                m_lastMessage = m_searchedUpTo;
                break;
            }
            m_lastMessage = m_searchedUpTo + (m_lastMessage - m_searchedUpTo) / 2;
            m_db.run(QStringLiteral("DELETE FROM Messages WHERE rowid > ?"), {m_lastMessage});
        }
    }
    if (failure)
        throw *failure;
}

bool MessageStoreWriter::hasUser(const QString& smtpAddress)
{
    const QString key = foldCase(smtpAddress);
    if (m_knownOwners.contains(key))
        return true;
    const bool found = m_findUser.first({smtpAddress});
    m_findUser.reset();
    if (found)
        m_knownOwners.insert(key);
    return found;
}

void MessageStoreWriter::addUser(const QString& alias, const QString& smtpAddress, const QString& displayName)
{
    beginIfNeeded();
    m_addUser.run({alias, smtpAddress, displayName});
    m_knownOwners.insert(foldCase(smtpAddress));
}

void MessageStoreWriter::addMessage(const StoredMessage& m)
{
    beginIfNeeded();
    // A batch's first messages go in through the store's trigger, which adds each one's search row.
    // Setting it aside and putting it back are two schema changes, after each of which every
    // statement of the connection is prepared again: worth it only for a longer batch, whose further
    // messages get their search rows with one statement (fillSearchTable).
    if (!m_searchTriggerAside && m_rowsWithTrigger == RowsWithSearchTrigger) {
        setSearchTriggerAside(m_db);
        m_searchTriggerAside = true;
    }
    const QVariantList values = columnValues(m);
    m_addMessage.run(values);
    m_lastMessage = sqlite3_last_insert_rowid(m_db.handle());
    if (m_rows)
        m_rows->rowStored(m_lastMessage, values);
    if (!m_searchTriggerAside) {
        m_searchedUpTo = m_lastMessage;
        ++m_rowsWithTrigger;
    }
}

void MessageStoreWriter::commit()
{
    if (!m_batch)
        return;
    // A failed commit rolls the batch back, owners included; the next row starts a new one. When only
    // the last rows' searched fields do not fit, the rows before them are kept.
    try {
        if (m_batch->active()) {
            std::optional<Failure> unsearched;
            try {
                fillSearchTable();
            } catch (const Failure& f) {
                unsearched = f;
            }
            if (m_searchTriggerAside)
                restoreSearchTrigger(m_db);
            m_batch->commit();
            if (unsearched)
                throw *unsearched;
        }
    } catch (...) {
        m_batch.reset();
        m_knownOwners.clear();
        throw;
    }
    m_batch.reset();
}

void MessageStoreWriter::removeAll()
{
    m_batch.reset(); // the open batch goes back as a whole
    if (m_removeAll.empty()) {
        for (const char* table : {"MessageSearch", "MessageOwners", "Messages", "Users"})
            m_removeAll.push_back(m_db.prepare(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
    }
    Transaction transaction(m_db, Transaction::Kind::Immediate);
    for (SqliteStatement& remove : m_removeAll)
        remove.run({});
    transaction.commit();
    m_knownOwners.clear();
}

void MessageStoreWriter::markImportComplete(double totalMessages, int recordCount)
{
    commit();
    // The batches before went to the file without waiting for the disk; this one waits for them all.
    m_db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    beginIfNeeded();
    m_db.run(QStringLiteral("INSERT INTO ImportCompleted (TotalMessages, RecordsRead) VALUES (?, ?)"),
             {qint64(totalMessages), recordCount});
    commit();
}

} // namespace dw
