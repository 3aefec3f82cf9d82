// What the library tells across its entries: what changed between two, a find over all of them, and
// which entries hold a message.
#include "library/BackupLibrary.h"

#include "store/MessageSearch.h"
#include "store/StoredMessage.h"
#include "store/Transaction.h"

#include <algorithm>
#include <limits>

namespace dw {

namespace {

// ?1 the versions only the older entry holds, ?2 those only the newer one holds (JSON lists of row
// ids). A version whose object id is on the other side too is a changed row of a message both hold,
// and is left out.
const char* const Changes = R"sql(
WITH gone AS (SELECT m.* FROM json_each(?1) AS k JOIN Messages AS m ON m.rowid = k.value),
added AS (SELECT m.* FROM json_each(?2) AS k JOIN Messages AS m ON m.rowid = k.value),
changes AS (
    SELECT 'gone' AS Change, * FROM gone WHERE coalesce(MessageObjectID, '') NOT IN (SELECT coalesce(MessageObjectID, '') FROM added)
    UNION ALL
    SELECT 'new', * FROM added WHERE coalesce(MessageObjectID, '') NOT IN (SELECT coalesce(MessageObjectID, '') FROM gone))
SELECT Change, MessageObjectID, ToAddress, ArrivalTime, CallerANI, Subject FROM changes
WHERE (?3 = '' OR dw_fold_case(ToAddress) = dw_fold_case(?3))
  AND (?4 = '' OR substr(ArrivalTime, 1, 10) >= ?4) AND (?5 = '' OR substr(ArrivalTime, 1, 10) <= ?5)
ORDER BY dw_fold_case(ToAddress), ArrivalTime, Change, MessageObjectID
)sql";

} // namespace

void BackupLibrary::compare(qint64 older, qint64 newer, const ComparisonFilter& filter,
                            const std::function<void(const SqliteStatement&)>& row)
{
    Transaction reading(m_db);
    // Both entries' versions come in key order (a version has one run at most that holds an entry): one
    // walk through the two lists sets them apart.
    const QString heldBy = QStringLiteral("SELECT MessageRowId FROM Presence WHERE FirstBackup <= ?1 AND LastBackup >= ?1 ORDER BY MessageRowId");
    SqliteStatement olderKeys = m_db.prepare(heldBy);
    SqliteStatement newerKeys = m_db.prepare(heldBy);
    std::vector<qint64> gone, added;
    bool inOlder = olderKeys.first({older});
    bool inNewer = newerKeys.first({newer});
    while (inOlder || inNewer) {
        const qint64 o = inOlder ? olderKeys.integer(0) : std::numeric_limits<qint64>::max();
        const qint64 n = inNewer ? newerKeys.integer(0) : std::numeric_limits<qint64>::max();
        if (o < n)
            gone.push_back(o);
        if (n < o)
            added.push_back(n);
        if (o <= n)
            inOlder = olderKeys.next();
        if (n <= o)
            inNewer = newerKeys.next();
    }
    // Either side left out still tells which changed rows are neither gone nor new.
    m_db.eachRow(QLatin1String(Changes), {jsonListParameter(gone), jsonListParameter(added), filter.owner, filter.since, filter.until},
                 [&](const SqliteStatement& change) {
                     if (change.utf8(0) == QByteArrayView("gone") ? filter.gone : filter.added)
                         row(change);
                 });
    reading.commit();
}

void BackupLibrary::findAcross(const MessageCriteria& criteria, const std::function<void(const SqliteStatement&)>& row)
{
    Transaction reading(m_db);
    // Each entry's place by backup date (entries() gives them in that order), so that a hit's first
    // and last are the least and the greatest place over the numbers of its runs.
    std::vector<qint64> byRank;
    std::vector<int> rank; // by entry number; -1: no such entry
    for (const BackupEntry& entry : entries()) {
        if (size_t(entry.number) >= rank.size())
            rank.resize(size_t(entry.number) + 1, -1);
        rank[size_t(entry.number)] = int(byRank.size());
        byRank.push_back(entry.number);
    }
    const int ranked = int(byRank.size());

    SqliteStatement runs = m_db.prepare(QStringLiteral("SELECT FirstBackup, LastBackup FROM Presence WHERE MessageRowId = ?"));
    SqliteStatement message = m_db.prepare(
        QStringLiteral("SELECT m.ToAddress AS Owner, %1, ?2 AS Backups, f.Path AS First, l.Path AS Last, f.BackupId AS FirstNumber,"
                       " l.BackupId AS LastNumber FROM Messages AS m, Backups AS f, Backups AS l"
                       " WHERE m.rowid = ?1 AND f.BackupId = ?3 AND l.BackupId = ?4")
            .arg(messageColumnList(QStringLiteral("m"))));
    // The catalog's search table holds each version once, whatever number of entries holds it.
    for (const qint64 id : searchMessageIds(m_db, criteria)) {
        qint64 holding = 0;
        int first = ranked;
        int last = -1;
        for (bool more = runs.first({id}); more; more = runs.next())
            for (qint64 number = runs.integer(0); number <= runs.integer(1); ++number) {
                const int place = number < qint64(rank.size()) ? rank[size_t(number)] : -1;
                if (place < 0)
                    continue;
                ++holding;
                first = std::min(first, place);
                last = std::max(last, place);
            }
        if (holding > 0 && message.first({id, holding, byRank[size_t(first)], byRank[size_t(last)]})) {
            row(message);
            message.reset();
        }
    }
    reading.commit();
}

std::vector<BackupEntry> BackupLibrary::history(const QString& objectId)
{
    return entriesWhere(QStringLiteral("WHERE BackupId IN (SELECT b.BackupId FROM Messages AS m JOIN Presence AS p ON p.MessageRowId = m.rowid"
                                       " JOIN Backups AS b ON b.BackupId BETWEEN p.FirstBackup AND p.LastBackup WHERE m.MessageObjectID = ?)"),
                        {objectId});
}

} // namespace dw
