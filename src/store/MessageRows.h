#pragma once
// A list of messages read a few at a time: the row ids of all of them are kept, the fields of a row
// are read only when asked for, so a list of any length is ready as soon as its ids are.

#include "platform/SqliteDb.h"
#include "store/MessageMatcher.h"
#include "store/MessageSearch.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dw {

class MessageRows {
public:
    // Called with a message's position in the list (from 0) and the asked fields' values, in order,
    // as stored: text as text (arrival times too, "yyyy-MM-dd HH:mm:ss" in local time), flags as numbers.
    using Take = std::function<void(int position, const QVariantList& values)>;

    // Made by the store's reader (MessageStoreReader::messageRowsOf, foundRows): the messages of these
    // row ids on its connection, an owner's (ownerAddress) or a search's across owners (null).
    MessageRows(std::shared_ptr<SqliteDb> db, const QString& ownerAddress, std::vector<qint64> rowIds);

    int count() const { return int(m_rowIds.size()); }
    // The fields (Messages column names) of the messages at these positions. A message no longer in
    // the store is left out.
    void read(const std::vector<int>& positions, const QStringList& fields, const Take& take);
    // The fields of every message of the list.
    void scan(const QStringList& fields, const Take& take);
    // By position: whether the message meets the criteria (MessageMatcher's rule, searched in the
    // store). An owner's searched fields are read at the first call and kept for the next ones.
    std::vector<bool> matching(const MessageCriteria& criteria);

private:
    // Calls take with the fields of the messages of these ids, with the index of each id in the list.
    void readIds(const std::vector<qint64>& ids, const QStringList& fields,
                 const std::function<void(int index, const QVariantList& values)>& take);

    std::shared_ptr<SqliteDb> m_db;
    QString m_owner; // null for a search across owners
    std::vector<qint64> m_rowIds;
    std::optional<OwnerSearchFields> m_searchFields;
};

} // namespace dw
