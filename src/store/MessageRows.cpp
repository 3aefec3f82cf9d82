/*
 * Reads Messages fields for a list of row ids by joining a JSON array of those ids against
 * Messages, so each read is one query whatever the number of rows. read turns list positions into
 * row ids and the returned array index back into positions, while scan passes the whole list,
 * whose indexes are already positions. matching runs a search, either on the owner's searched
 * fields (read at the first call and kept) or across owners, and marks found ids by position
 * through a sorted list of (row id, position) pairs.
 */
#include "store/MessageRows.h"


#include <algorithm>

namespace dw {

namespace {

// Field names come from the program's own column lists, never from input; quoted all the same.
QString fieldList(const QStringList& fields)
{
    // Each name is wrapped in double quotes with any inner quote doubled, so a"b becomes "a""b".
    QStringList quoted;
    for (const QString& field : fields)
        quoted << QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return quoted.join(QLatin1String(", "));
}

} // namespace

MessageRows::MessageRows(std::shared_ptr<SqliteDb> db, const QString& ownerAddress, std::vector<qint64> rowIds)
    : m_db(std::move(db)), m_owner(ownerAddress), m_rowIds(std::move(rowIds))
{
}

void MessageRows::readIds(const std::vector<qint64>& ids, const QStringList& fields,
                          const std::function<void(int index, const QVariantList& values)>& take)
{
    // wanted.key is the id's index in the JSON array and comes back to take; an id with no
    // Messages row drops out of the join.
    SqliteStatement rows = m_db->prepare(QStringLiteral("SELECT wanted.key, %1 FROM json_each(?) AS wanted "
                                                       "JOIN Messages ON Messages.rowid = wanted.value")
                                            .arg(fieldList(fields)));
    for (bool more = rows.first({jsonListParameter(ids)}); more; more = rows.next()) {
        QVariantList values;
        values.reserve(int(fields.size()));
        // Column 0 holds the key, so the asked fields start at column 1.
        for (int i = 1; i <= int(fields.size()); ++i)
            values.append(rows.storedValue(i));
        take(int(rows.integer(0)), values);
    }
}

void MessageRows::read(const std::vector<int>& positions, const QStringList& fields, const Take& take)
{
    std::vector<qint64> ids;
    ids.reserve(positions.size());
    for (const int position : positions)
        ids.push_back(m_rowIds.at(size_t(position)));
    // The index is a place in ids, which is the same place in positions: for positions {7, 2},
    // index 1 gives back position 2.
    readIds(ids, fields, [&](int index, const QVariantList& values) { take(positions[size_t(index)], values); });
}

void MessageRows::scan(const QStringList& fields, const Take& take)
{
    readIds(m_rowIds, fields, take);
}

std::vector<bool> MessageRows::matching(const MessageCriteria& criteria)
{
    std::vector<bool> matches(m_rowIds.size(), false);
    // Only an owner's list keeps searched fields; a list across owners (null owner) searches the
    // store at every call.
    if (!m_owner.isNull() && !m_searchFields)
        m_searchFields.emplace(*m_db, m_owner);
    std::vector<qint64> found = m_searchFields ? m_searchFields->matching(criteria) : searchMessageIds(*m_db, criteria);
    std::sort(found.begin(), found.end());
    // An owner's ids ascend; a search's are ordered by owner and arrival, so they are sorted first.
    std::vector<std::pair<qint64, int>> listed;
    listed.reserve(m_rowIds.size());
    for (int position = 0; position < int(m_rowIds.size()); ++position)
        listed.emplace_back(m_rowIds[size_t(position)], position);
    // lower_bound below needs the pairs ascending by id; an owner's list already is.
    if (!std::is_sorted(m_rowIds.begin(), m_rowIds.end()))
        std::sort(listed.begin(), listed.end());
    auto next = listed.begin();
    for (const qint64 id : found) {
        // Both found and listed ascend, so the search starts from the last hit and the whole merge
        // is one pass; pair(id, 0) lands on the first pair with that id.
        next = std::lower_bound(next, listed.end(), std::pair(id, 0));
        if (next != listed.end() && next->first == id)
            matches[size_t(next->second)] = true;
    }
    return matches;
}

} // namespace dw
