#pragma once
// Searching the store by what the user typed: MessageMatcher's rule run on the folded copies of the
// searched fields that the store keeps beside its messages (MessageSearch, store/StoreSchema.h), so
// no stored text is decoded or folded while searching.

#include "store/MessageMatcher.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace dw {

class SqliteDb;

// The row ids of an owner's messages (address without regard to letter case), ascending: the
// store's order.
std::vector<qint64> ownerMessageIds(SqliteDb& db, const QString& ownerAddress);

// A query of every column of an owner's Messages rows in the given order (SQL, such as
// "MessageSearch.MessageRowId": the store's order); bind the owner's address folded (foldCase). It
// uses none of the program's functions or collations.
QString ownerMessagesQuery(const QString& orderBy);

// The row ids of the messages of every owner that meet the criteria, ordered by owner, then arrival
// time, then row id. Throws Failure when the store cannot be read.
std::vector<qint64> searchMessageIds(SqliteDb& db, const MessageCriteria& criteria);

// The searched fields of one owner's messages, read once and then searched in memory: the filter
// over a listed owner runs again at every key the user types.
class OwnerSearchFields {
public:
    // Throws Failure when the store cannot be read.
    OwnerSearchFields(SqliteDb& db, const QString& ownerAddress);
    // The row ids of the owner's messages that meet the criteria, ordered by arrival time, then row id.
    std::vector<qint64> matching(const MessageCriteria& criteria) const;

private:
    struct Message {
        qint64 rowId;
        qint64 arrival;
        qsizetype end; // where its fields end in m_fields
    };
    std::vector<Message> m_messages;
    QByteArray m_fields; // every message's Fields text, one after the other
};

} // namespace dw
