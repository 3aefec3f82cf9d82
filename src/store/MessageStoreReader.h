#pragma once
// Reading a message store: its owners and each owner's messages, for the window and the command line.

#include "platform/RecordSet.h"
#include "platform/SqliteDb.h"
#include "store/MessageStore.h"

#include <QString>

#include <functional>
#include <optional>

namespace dw {

class MessageStoreReader {
public:
    // Opens the store. Throws Failure when it cannot be opened or was made by a newer program.
    explicit MessageStoreReader(const QString& storePath);

    // Every owner: Alias, DisplayName, SMTPAddress, in the store's own order.
    RecordSet owners();
    // Every column of the owner's messages, in the store's own order. Addresses compare without
    // regard to letter case (after Unicode case folding), as owners are told apart.
    RecordSet messagesOf(const QString& ownerAddress);
    // The rows of owners() and messagesOf(), handed to `row` one at a time as they are read.
    void eachOwner(const std::function<void(const SqliteStatement&)>& row);
    void eachMessageOf(const QString& ownerAddress, const std::function<void(const SqliteStatement&)>& row);
    // The number of Messages rows the store holds (committed ones only).
    double messageCount();
    // The stored row of the message with this object id (the first, should the id repeat); nothing
    // when the store holds no such message.
    std::optional<StoredMessage> message(const QString& objectId);
    // Whether the import that made the store ran to its end (MessageStoreWriter::markImportComplete);
    // false after an import that was killed or failed. Stores made before this was recorded (no table
    // ImportCompleted) count as complete.
    bool importCompleted();

private:
    SqliteDb m_db;
};

} // namespace dw
