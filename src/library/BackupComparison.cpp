// What the library tells across its entries: what changed between two, a find over all of them, and
// which entries hold a message.
#include "library/BackupLibrary.h"

#include "store/MessageSearch.h"
#include "store/StoredMessage.h"
#include "store/Transaction.h"

#include <limits>

namespace dw {

namespace {

// The order of entries by backup date, for the first and last that hold a message.
const QString BackupDate = QStringLiteral("coalesce(b.NewestArrival, strftime('%Y-%m-%d %H:%M:%S', b.FileTime))");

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
    // Both entries' versions come in key order: one walk through the two lists sets them apart.
    SqliteStatement olderKeys = m_db.prepare(QStringLiteral("SELECT MessageRowId FROM Presence WHERE BackupId = ? ORDER BY MessageRowId"));
    SqliteStatement newerKeys = m_db.prepare(QStringLiteral("SELECT MessageRowId FROM Presence WHERE BackupId = ? ORDER BY MessageRowId"));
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
    // The entries numbered by backup date once, so that each hit's first and last are a minimum and a
    // maximum over the entries that hold it.
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Ranks;"
                             "CREATE TEMP TABLE Ranks (Rank INTEGER PRIMARY KEY, BackupId INTEGER NOT NULL UNIQUE);"
                             "INSERT INTO temp.Ranks (BackupId) SELECT BackupId FROM Backups AS b ORDER BY %1, BackupId")
                  .arg(BackupDate));
    SqliteStatement message = m_db.prepare(
        QStringLiteral("SELECT m.ToAddress AS Owner, %1, s.Backups, f.Path AS First, l.Path AS Last, f.BackupId AS FirstNumber,"
                       " l.BackupId AS LastNumber FROM (SELECT count(*) AS Backups, min(r.Rank) AS FirstRank, max(r.Rank) AS LastRank"
                       " FROM Presence AS p JOIN temp.Ranks AS r ON r.BackupId = p.BackupId WHERE p.MessageRowId = ?1) AS s"
                       " JOIN Messages AS m ON m.rowid = ?1"
                       " JOIN temp.Ranks AS rf ON rf.Rank = s.FirstRank JOIN Backups AS f ON f.BackupId = rf.BackupId"
                       " JOIN temp.Ranks AS rl ON rl.Rank = s.LastRank JOIN Backups AS l ON l.BackupId = rl.BackupId")
            .arg(messageColumnList(QStringLiteral("m"))));
    // The catalog's search table holds each version once, whatever number of entries holds it.
    for (const qint64 id : searchMessageIds(m_db, criteria))
        if (message.first({id})) {
            row(message);
            message.reset();
        }
    reading.commit();
}

std::vector<BackupEntry> BackupLibrary::history(const QString& objectId)
{
    return entriesWhere(QStringLiteral("WHERE BackupId IN (SELECT p.BackupId FROM Presence AS p JOIN Messages AS m"
                                       " ON m.rowid = p.MessageRowId WHERE m.MessageObjectID = ?)"),
                        {objectId});
}

} // namespace dw
