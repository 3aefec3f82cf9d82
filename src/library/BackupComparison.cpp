// What the library tells across its entries: what changed between two, a find over all of them, and
// which entries hold a message.
#include "library/BackupLibrary.h"

#include "store/MessageSearch.h"
#include "store/StoredMessage.h"
#include "store/Transaction.h"

namespace dw {

namespace {

// The order of entries by backup date, for the first and last that hold a message.
const QString BackupDate = QStringLiteral("coalesce(b.NewestArrival, strftime('%Y-%m-%d %H:%M:%S', b.FileTime))");

// ?1 older, ?2 newer: the versions one holds and the other does not, each with its side. A version
// whose object id is on the other side too is a changed row of a message both hold, and is left out.
const char* const Changes = R"sql(
WITH gone AS (
    SELECT m.* FROM Presence AS p JOIN Messages AS m ON m.rowid = p.MessageRowId WHERE p.BackupId = ?1
        AND NOT EXISTS (SELECT 1 FROM Presence AS q WHERE q.BackupId = ?2 AND q.MessageRowId = p.MessageRowId)),
added AS (
    SELECT m.* FROM Presence AS p JOIN Messages AS m ON m.rowid = p.MessageRowId WHERE p.BackupId = ?2
        AND NOT EXISTS (SELECT 1 FROM Presence AS q WHERE q.BackupId = ?1 AND q.MessageRowId = p.MessageRowId)),
changes AS (
    SELECT 'gone' AS Change, * FROM gone WHERE ?3 AND coalesce(MessageObjectID, '') NOT IN (SELECT coalesce(MessageObjectID, '') FROM added)
    UNION ALL
    SELECT 'new', * FROM added WHERE ?4 AND coalesce(MessageObjectID, '') NOT IN (SELECT coalesce(MessageObjectID, '') FROM gone))
SELECT Change, MessageObjectID, ToAddress, ArrivalTime, CallerANI, Subject FROM changes
WHERE (?5 = '' OR dw_fold_case(ToAddress) = dw_fold_case(?5))
  AND (?6 = '' OR substr(ArrivalTime, 1, 10) >= ?6) AND (?7 = '' OR substr(ArrivalTime, 1, 10) <= ?7)
ORDER BY dw_fold_case(ToAddress), ArrivalTime, Change, MessageObjectID
)sql";

} // namespace

void BackupLibrary::compare(qint64 older, qint64 newer, const ComparisonFilter& filter,
                            const std::function<void(const SqliteStatement&)>& row)
{
    m_db.eachRow(QLatin1String(Changes),
                 {older, newer, filter.gone, filter.added, filter.owner, filter.since, filter.until}, row);
}

void BackupLibrary::findAcross(const MessageCriteria& criteria, const std::function<void(const SqliteStatement&)>& row)
{
    const QString firstOrLast = QStringLiteral("(SELECT p.BackupId FROM Presence AS p JOIN Backups AS b ON b.BackupId = p.BackupId"
                                               " WHERE p.MessageRowId = m.rowid ORDER BY %1 %2, b.BackupId %2 LIMIT 1)");
    Transaction reading(m_db);
    SqliteStatement message = m_db.prepare(
        QStringLiteral("SELECT m.ToAddress AS Owner, %1, (SELECT count(*) FROM Presence AS p WHERE p.MessageRowId = m.rowid) AS Backups,"
                       " first.Path AS First, last.Path AS Last, first.BackupId AS FirstNumber, last.BackupId AS LastNumber"
                       " FROM Messages AS m JOIN Backups AS first ON first.BackupId = %2 JOIN Backups AS last ON last.BackupId = %3"
                       " WHERE m.rowid = ?")
            .arg(messageColumnList(QStringLiteral("m")), firstOrLast.arg(BackupDate, QString()),
                 firstOrLast.arg(BackupDate, QStringLiteral("DESC"))));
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
