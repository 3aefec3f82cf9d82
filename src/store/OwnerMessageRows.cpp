#include "store/OwnerMessageRows.h"

#include "store/MessageQueries.h"
#include "store/StoreSchema.h"

#include <QHash>

#include <algorithm>

namespace dw {

namespace {

// Field names come from the program's own column lists, never from input; quoted all the same.
QString fieldList(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return quoted.join(QLatin1String(", "));
}

QVariantList valuesAt(const SqliteStatement& rows, int fields)
{
    QVariantList values;
    values.reserve(fields);
    for (int i = 0; i < fields; ++i)
        values.append(rows.storedValue(i + 1));
    return values;
}

const QString OwnerCondition = QStringLiteral("ToAddress = ? COLLATE UNICODE_NOCASE");

} // namespace

OwnerMessageRows::OwnerMessageRows(const QString& storePath, const QString& ownerAddress)
    : m_db(storePath), m_owner(ownerAddress)
{
    checkMessageStoreVersion(m_db, storePath);
    SqliteStatement ids = m_db.prepare(QStringLiteral("SELECT rowid FROM Messages WHERE ") + OwnerCondition +
                                       QStringLiteral(" ORDER BY rowid"));
    for (bool more = ids.first({ownerAddress}); more; more = ids.next())
        m_rowIds.push_back(ids.integer(0));
}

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
    for (bool more = rows.first({QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')}); more; more = rows.next())
        take(positionOf.value(rows.integer(0)), valuesAt(rows, int(fields.size())));
}

void OwnerMessageRows::walk(SqliteStatement& rows, const std::function<void(int position)>& at)
{
    // Both lists ascend; a row added since the ids were read is not in the list.
    auto next = m_rowIds.begin();
    for (bool more = rows.first({m_owner}); more; more = rows.next()) {
        const qint64 id = rows.integer(0);
        next = std::lower_bound(next, m_rowIds.end(), id);
        if (next == m_rowIds.end()) {
            rows.reset();
            return;
        }
        if (*next == id)
            at(int(next - m_rowIds.begin()));
    }
}

void OwnerMessageRows::scan(const QStringList& fields, const Take& take)
{
    SqliteStatement rows = m_db.prepare(QStringLiteral("SELECT rowid, %1 FROM Messages WHERE ").arg(fieldList(fields)) +
                                        OwnerCondition + QStringLiteral(" ORDER BY rowid"));
    walk(rows, [&](int position) { take(position, valuesAt(rows, int(fields.size()))); });
}

std::vector<bool> OwnerMessageRows::matching(const MessageCriteria& criteria)
{
    std::vector<bool> matches(m_rowIds.size(), false);
    const MatchFunction match(m_db, criteria);
    SqliteStatement rows = m_db.prepare(QStringLiteral("SELECT rowid FROM Messages WHERE ") + OwnerCondition +
                                        QStringLiteral(" AND dw_matches(CallerANI, FromAddress, FromDisplayName, Subject,"
                                                       " ArrivalTime) ORDER BY rowid"));
    walk(rows, [&](int position) { matches[size_t(position)] = true; });
    return matches;
}

} // namespace dw
