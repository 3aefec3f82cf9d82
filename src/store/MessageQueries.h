#pragma once
// Reading messages back out of a message store for find and export: by owner, by object id, and by
// search criteria across every owner (store/MessageSearch.h).

#include "store/MessageStore.h"
#include "store/MessageMatcher.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dw {

class RecordSet;
class SqliteStatement;

// The Messages row at the current record of rows read with "SELECT * FROM Messages".
StoredMessage storedMessageAt(const RecordSet& rows);

// Every message of the owner (address without regard to letter case), oldest first.
std::vector<StoredMessage> messagesOfOwner(const QString& storePath, const QString& ownerAddress);
// The messages with these object ids, oldest first; ids not in the store are left out.
std::vector<StoredMessage> messagesByObjectId(const QString& storePath, const QStringList& objectIds);
// The arrival day of the owner's newest message (address without regard to letter case; every
// owner's when it is empty); invalid when there is none. Throws Failure when the store cannot be read.
QDate newestArrivalDay(const QString& storePath, const QString& ownerAddress = {});
// Every message of the store that meets the criteria, ordered by owner, then arrival: the owner's
// address (column "Owner") first, then every Messages column. Throws Failure when the store cannot
// be read.
RecordSet findMessageRows(const QString& storePath, const MessageCriteria& criteria);
// The same rows handed to `row` one at a time as they are read.
void eachFoundMessage(const QString& storePath, const MessageCriteria& criteria,
                      const std::function<void(const SqliteStatement&)>& row);

} // namespace dw
