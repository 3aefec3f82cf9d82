#pragma once
// The one way to read a message store: its owners, an owner's messages, messages by object id, find
// across owners, and the counts. It works on an open connection, so it reads a store's own file as
// well as any connection whose Messages, Users, MessageOwners and MessageSearch are tables or views
// with the store's columns (a view of Messages names its row id "rowid"). One reader, one connection:
// use it from one thread at a time.

#include "platform/RecordSet.h"
#include "platform/SqliteDb.h"
#include "store/MessageMatcher.h"
#include "store/MessageRows.h"
#include "store/StoredMessage.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dw {

// The order of an owner's messages: the store's own (as the import added them), or by arrival time
// (then as added).
enum class MessageOrder { Stored, Arrival };

class MessageStoreReader {
public:
    // Opens the store and brings an older one up to this version. Throws Failure when it cannot be
    // opened or was made by a newer program.
    explicit MessageStoreReader(const QString& storePath);
    // Reads through a connection opened and prepared by the caller; it is shared with the lazy lists
    // (MessageRows) made from this reader.
    explicit MessageStoreReader(std::shared_ptr<SqliteDb> db);

    // Every owner: Alias, DisplayName, SMTPAddress, in the store's own order.
    RecordSet owners();
    void eachOwner(const std::function<void(const SqliteStatement&)>& row);

    // Every column of the owner's messages. Addresses compare without regard to letter case (after
    // Unicode case folding), as owners are told apart.
    RecordSet messagesOf(const QString& ownerAddress, MessageOrder order = MessageOrder::Stored);
    // The same rows in the store's order, handed to `row` one at a time as they are read.
    void eachMessageOf(const QString& ownerAddress, const std::function<void(const SqliteStatement&)>& row);
    std::vector<StoredMessage> storedMessagesOf(const QString& ownerAddress, MessageOrder order);
    // The owner's messages in the store's order, their fields read as they are asked for.
    MessageRows messageRowsOf(const QString& ownerAddress);

    // The messages with these object ids, each once (the first stored row of an id), in arrival order;
    // ids the store lacks are left out.
    std::vector<StoredMessage> messagesWithIds(const QStringList& objectIds);
    // The first stored row of the message with this object id; nothing when the store has none.
    std::optional<StoredMessage> message(const QString& objectId);

    // Find across owners: the messages that meet the criteria, ordered by owner, then arrival, then
    // as added. As row ids (read lazily through foundRows), or as rows of the owner's address (column
    // "Owner") followed by every Messages column.
    std::vector<qint64> foundIds(const MessageCriteria& criteria);
    MessageRows foundRows(const MessageCriteria& criteria);
    RecordSet foundMessages(const MessageCriteria& criteria);
    // The same rows handed to `row` one at a time, nothing held.
    void eachFoundMessage(const MessageCriteria& criteria, const std::function<void(const SqliteStatement&)>& row);

    // The arrival day of the owner's newest message (every owner's when the address is empty); invalid
    // when there is none.
    QDate newestArrivalDay(const QString& ownerAddress = {});
    // The number of Messages rows (committed ones only), and of owners.
    double messageCount();
    int ownerCount();
    // Whether the import that made the store ran to its end (MessageStoreWriter::markImportComplete);
    // false after an import that was killed or failed. Stores made before this was recorded (no table
    // ImportCompleted) count as complete.
    bool importCompleted();

private:
    std::shared_ptr<SqliteDb> m_db;
};

} // namespace dw
