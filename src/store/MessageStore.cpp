#include "store/MessageStore.h"

#include "store/MessageQueries.h"
#include "store/StoreSchema.h"

#include "platform/ErrorReport.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>

namespace dw {

namespace {

// Rows per transaction: large enough that commits cost nothing next to parsing, small enough that a
// batch is never a noticeable amount of work.
constexpr int BatchRows = 1000;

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

} // namespace

std::optional<StoredMessage> findStoredMessage(const QString& storePath, const QString& objectId)
{
    RecordSet rs = SqliteDb(storePath).query(
        QStringLiteral("SELECT * FROM Messages WHERE MessageObjectID = ? ORDER BY rowid LIMIT 1"), {objectId});
    if (!rs.moveFirst())
        return std::nullopt;
    return storedMessageAt(rs);
}

QList<StoredMessage> storedMessagesOfOwner(const QString& storePath, const QString& ownerAddress)
{
    const std::vector<StoredMessage> messages = messagesOfOwner(storePath, ownerAddress);
    return QList<StoredMessage>(messages.begin(), messages.end());
}

QList<StoredMessage> storedMessagesWithIds(const QString& storePath, const QStringList& objectIds)
{
    const std::vector<StoredMessage> messages = messagesByObjectId(storePath, objectIds);
    return QList<StoredMessage>(messages.begin(), messages.end());
}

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

MessageStoreWriter::MessageStoreWriter(const QString& storePath)
    : m_db(storePath),
      m_findUser(findUserStatement(m_db, storePath)),
      m_addUser(m_db.prepare(QStringLiteral("INSERT INTO Users (Alias, SMTPAddress, DisplayName) VALUES (?, ?, ?)"))),
      m_addMessage(m_db.prepare(QStringLiteral(
          "INSERT INTO Messages (ToAlias, ToAddress, ToDisplayName, MessageObjectID, FromAddress, FromDisplayName, "
          "ArrivalTime, MessageID, CallerANI, Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
{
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
    if (!m_batch)
        m_batch.emplace(m_db);
}

bool MessageStoreWriter::hasUser(const QString& smtpAddress)
{
    const bool found = m_findUser.first({smtpAddress});
    m_findUser.reset();
    return found;
}

void MessageStoreWriter::addUser(const QString& alias, const QString& smtpAddress, const QString& displayName)
{
    beginIfNeeded();
    m_addUser.run({alias, smtpAddress, displayName});
}

void MessageStoreWriter::addMessage(const StoredMessage& m)
{
    beginIfNeeded();
    m_addMessage.run({m.ToAlias, m.ToAddress, m.ToDisplayName, m.MessageObjectID, m.FromAddress, m.FromDisplayName,
                      m.ArrivalTime, m.MessageID, m.CallerANI, m.Subject, m.Read, m.PriorityUrgent,
                      m.SensitivityPrivate, m.IsSecure});
    if (++m_rowsInBatch >= BatchRows)
        commit();
}

void MessageStoreWriter::commit()
{
    m_rowsInBatch = 0;
    if (!m_batch)
        return;
    // A failed commit rolls the batch back; the next row starts a new one.
    try {
        m_batch->commit();
    } catch (...) {
        m_batch.reset();
        throw;
    }
    m_batch.reset();
}

void MessageStoreWriter::markImportComplete(double totalMessages, int recordCount)
{
    beginIfNeeded();
    m_db.run(QStringLiteral("INSERT INTO ImportCompleted (TotalMessages, RecordsRead) VALUES (?, ?)"),
             {qint64(totalMessages), recordCount});
    commit();
}

} // namespace dw
