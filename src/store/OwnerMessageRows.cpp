/*
 * Holds the row ids of one owner's messages in ascending order, read once when the object is made,
 * and answers by position in that list. read fetches chosen positions in one query, scan walks all
 * of the owner's rows and keeps those still in the list, and matching marks the positions that
 * search criteria hit. read and scan hand each row to take as its position plus the requested
 * fields, in the order asked for; matching returns one flag per position.
 */
#include "store/OwnerMessageRows.h"

#include "platform/TextFolding.h"
#include "store/MessageSearch.h"
#include "store/StoreSchema.h"

#include <QHash>

#include <algorithm>

namespace dw {

namespace {

// Field names come from the program's own column lists, never from input; quoted all the same.
QString fieldList(const QStringList& fields)
{
    // Embedded quotes are doubled, so a"b becomes "a""b".
    QStringList quoted;
    for (const QString& field : fields)
        quoted << QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return quoted.join(QLatin1String(", "));
}

// Column 0 is the rowid, so field i is read from column i + 1.
QVariantList valuesAt(const SqliteStatement& rows, int fields)
{
    QVariantList values;
    values.reserve(fields);
    for (int i = 0; i < fields; ++i)
        values.append(rows.storedValue(i + 1));
    return values;
}

} // namespace

// Uses its own connection and brings the store up to date; the id list stays fixed, so rows the
// owner gets later are not in it.
OwnerMessageRows::OwnerMessageRows(const QString& storePath, const QString& ownerAddress)
    : m_db(storePath), m_owner(ownerAddress)
{
    prepareMessageStore(m_db, storePath);
    m_rowIds = ownerMessageIds(m_db, ownerAddress);
}

// Positions index m_rowIds, and at throws on one out of range. SQLite returns rows in its own
// order, not in the order of the positions, so the hash maps each row id back to its position. A
// position given twice yields one row.
void OwnerMessageRows::read(const std::vector<int>& positions, const QStringList& fields, const Take& take)
{
    QStringList ids;
    QHash<qint64, int> positionOf;
    for (const int position : positions) {
        const qint64 id = m_rowIds.at(size_t(position));
        ids << QString::number(id);
        positionOf.insert(id, position);
    }
    SqliteStatement rows = m_db.prepare(QStringLiteral("SELECT rowid, %1 FROM Messages WHERE rowid IN "
                                                       "(SELECT value FROM json_each(?))")
                                            .arg(fieldList(fields)));
    // The ids go in as one JSON array, for example [3,17,42].
    for (bool more = rows.first({QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')}); more; more = rows.next())
        take(positionOf.value(rows.integer(0)), valuesAt(rows, int(fields.size())));
}

void OwnerMessageRows::scan(const QStringList& fields, const Take& take)
{
    SqliteStatement rows = m_db.prepare(QStringLiteral("SELECT rowid, %1 FROM Messages WHERE rowid IN (SELECT MessageRowId FROM "
                                                       "MessageSearch JOIN MessageOwners USING (OwnerId) WHERE OwnerKey = ?) "
                                                       "ORDER BY rowid")
                                            .arg(fieldList(fields)));
    // Both lists ascend; a row added since the ids were read is not in the list.
    auto next = m_rowIds.begin();
    // The loop stops once the list is used up. Each lower_bound starts at the last match, so both
    // ascending lists are walked once.
    for (bool more = rows.first({foldCase(m_owner)}); more && next != m_rowIds.end(); more = rows.next()) {
        next = std::lower_bound(next, m_rowIds.end(), rows.integer(0));
        if (next != m_rowIds.end() && *next == rows.integer(0))
            take(int(next - m_rowIds.begin()), valuesAt(rows, int(fields.size())));
    }
    // The statement is reset before it goes out of scope.
    rows.reset();
}

// The found ids are sorted so the same forward lower_bound walk applies; hits outside the list
// leave no flag.
std::vector<bool> OwnerMessageRows::matching(const MessageCriteria& criteria)
{
    std::vector<bool> matches(m_rowIds.size(), false);
    std::vector<qint64> found = searchMessageIds(m_db, criteria, m_owner);
    std::sort(found.begin(), found.end());
    auto next = m_rowIds.begin();
    for (const qint64 id : found) {
        next = std::lower_bound(next, m_rowIds.end(), id);
        if (next != m_rowIds.end() && *next == id)
            matches[size_t(next - m_rowIds.begin())] = true;
    }
    return matches;
}

} // namespace dw
