#pragma once
// Searching the store by what the user typed: MessageMatcher's rule run on the folded copies of the
// searched fields that the store keeps beside its messages (MessageSearch, store/StoreSchema.h), so
// no stored text is decoded or folded while searching.

#include "store/MessageMatcher.h"

#include <QString>

#include <vector>

namespace dw {

class SqliteDb;

// The row ids of an owner's messages (address without regard to letter case), ascending: the
// store's order.
std::vector<qint64> ownerMessageIds(SqliteDb& db, const QString& ownerAddress);

// The row ids of the messages that meet the criteria, ordered by owner, then arrival time, then row
// id; only the owner's messages when ownerAddress is given. Throws Failure when the store cannot be
// read.
std::vector<qint64> searchMessageIds(SqliteDb& db, const MessageCriteria& criteria, const QString& ownerAddress = {});

} // namespace dw
