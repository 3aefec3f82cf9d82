/*
 * Keeps the restore journal in SQLite. claim writes a message into RestoresInFlight under an
 * immediate transaction, release deletes that claim after a refusal, and record replaces it with a
 * RestoredMessages row in one transaction, so each message is expected to go through claim and
 * then either record or release. The query methods read one table or the other by the key of
 * object id, target and server, or return the newest row for each message. Times are written as
 * UTC ISO text and parsed back when read.
 */
#include "store/RestoreJournal.h"

#include "platform/AppContext.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace dw {

namespace {

// Opening makes the file (SqliteDb opens only existing ones), never through a link in its place:
// SqliteDb then refuses the link by name.
QString existingFile(const QString& path)
{
    // The folder is made first so that open can create the file in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // O_NOFOLLOW makes open fail when the path is a symbolic link; 0600 gives a newly made file to
    // its owner only. The descriptor is closed at once, and a failed open is not reported here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return path;
}

// Times are kept as UTC text, so they read the same on any workstation.
QString utcText(const QDateTime& when)
{
    return when.toUTC().toString(Qt::ISODate);
}

// The primary key of both tables; Server is a NOCASE column, so it matches without regard to
// letter case.
const QString Key = QStringLiteral("MessageObjectID = ? AND TargetObjectID = ? AND Server = ?");

QVariantList keyOf(const JournalEntry& e)
{
    return {e.messageObjectId, e.targetObjectId, e.server};
}

} // namespace

RestoreJournal::RestoreJournal(const QString& path) : m_db(existingFile(path))
{
    // A record is written after each message the server accepted. In a write-ahead log it is in the
    // file once its commit returns, so a program that is killed or crashes keeps it; only a power loss
    // at that moment can lose the last records, whose flush to disk is left to the checkpoint (a
    // flush per record cost more than sending the message).
    m_db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    m_db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // IF NOT EXISTS keeps the rows of an existing journal.
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS RestoredMessages ("
        " MessageObjectID TEXT NOT NULL,"
        " TargetObjectID TEXT NOT NULL,"
        " TargetAddress TEXT NOT NULL,"
        " Server TEXT NOT NULL COLLATE NOCASE,"
        " RestoredAtUtc TEXT NOT NULL,"
        " LastReply TEXT,"
        " PRIMARY KEY (MessageObjectID, TargetObjectID, Server));"
        // A message whose data went to the server and whose acceptance was not noted (yet).
        "CREATE TABLE IF NOT EXISTS RestoresInFlight ("
        " MessageObjectID TEXT NOT NULL,"
        " TargetObjectID TEXT NOT NULL,"
        " TargetAddress TEXT NOT NULL,"
        " Server TEXT NOT NULL COLLATE NOCASE,"
        " StartedAtUtc TEXT NOT NULL,"
        " PRIMARY KEY (MessageObjectID, TargetObjectID, Server))"));
}

QString RestoreJournal::pathFor(const AppContext& ctx)
{
    return ctx.folders().restoreJournal();
}

void RestoreJournal::checkWritable()
{
    // An immediate transaction takes the write lock when it begins, so a lock held elsewhere shows
    // up here and not at the first send.
    Transaction probe(m_db, Transaction::Kind::Immediate);
    probe.commit();
}

RestoreJournal::Claim RestoreJournal::claim(const JournalEntry& e, bool sendAgain)
{
    // The checks and the insert run under one write lock, so two runs cannot both claim the same
    // message.
    Transaction transaction(m_db, Transaction::Kind::Immediate);
    if (!sendAgain) {
        // In-flight claims are checked first, so Uncertain wins when a message has both a claim
        // and a record.
        if (m_db.query(QStringLiteral("SELECT 1 FROM RestoresInFlight WHERE ") + Key, keyOf(e)).recordCount() > 0)
            return Claim::Uncertain;
        if (m_db.query(QStringLiteral("SELECT 1 FROM RestoredMessages WHERE ") + Key, keyOf(e)).recordCount() > 0)
            return Claim::AlreadySent;
    }
    // INSERT OR REPLACE lets sendAgain overwrite an earlier claim; StartedAtUtc is taken from
    // restoredAt.
    m_db.run(QStringLiteral("INSERT OR REPLACE INTO RestoresInFlight (MessageObjectID, TargetObjectID, TargetAddress, "
                            "Server, StartedAtUtc) VALUES (?, ?, ?, ?, ?)"),
             {e.messageObjectId, e.targetObjectId, e.targetAddress, e.server, utcText(e.restoredAt)});
    transaction.commit();
    return Claim::Claimed;
}

void RestoreJournal::release(const JournalEntry& e)
{
    // This runs without its own transaction, and a claim that is not there deletes nothing.
    m_db.run(QStringLiteral("DELETE FROM RestoresInFlight WHERE ") + Key, keyOf(e));
}

void RestoreJournal::record(const JournalEntry& e)
{
    Transaction transaction(m_db, Transaction::Kind::Immediate);
    // The delete and the insert commit together, so a crash leaves either the claim or the record,
    // never both or neither.
    m_db.run(QStringLiteral("DELETE FROM RestoresInFlight WHERE ") + Key, keyOf(e));
    m_db.run(QStringLiteral("INSERT OR REPLACE INTO RestoredMessages (MessageObjectID, TargetObjectID, TargetAddress, "
                            "Server, RestoredAtUtc, LastReply) VALUES (?, ?, ?, ?, ?, ?)"),
             {e.messageObjectId, e.targetObjectId, e.targetAddress, e.server, utcText(e.restoredAt), e.lastReply});
    transaction.commit();
}

QSet<QString> RestoreJournal::restoredTo(const QString& targetObjectId, const QString& server,
                                         const QStringList& objectIds)
{
    return idsFor(QStringLiteral("RestoredMessages"), targetObjectId, server, objectIds);
}

QSet<QString> RestoreJournal::uncertainFor(const QString& targetObjectId, const QString& server,
                                           const QStringList& objectIds)
{
    return idsFor(QStringLiteral("RestoresInFlight"), targetObjectId, server, objectIds);
}

// table is one of the two fixed names passed in this file. An empty id list gives an empty set.
QSet<QString> RestoreJournal::idsFor(const QString& table, const QString& targetObjectId, const QString& server,
                                     const QStringList& objectIds)
{
    RecordSet rs = m_db.query(QStringLiteral("SELECT MessageObjectID FROM %1 WHERE TargetObjectID = ? "
                                             "AND Server = ? AND MessageObjectID IN (SELECT value FROM json_each(?))")
                                  .arg(table),
                              {targetObjectId, server, jsonListParameter(objectIds)});
    QSet<QString> found;
    for (bool any = rs.moveFirst(); any && !rs.eof(); rs.moveNext())
        found.insert(rs.value(0).toString());
    return found;
}

QHash<QString, JournalEntry> RestoreJournal::latestOf(const QStringList& objectIds)
{
    return latest(QStringLiteral("RestoredMessages"), QStringLiteral("WHERE MessageObjectID IN (SELECT value FROM json_each(?))"),
                  {jsonListParameter(objectIds)});
}

QHash<QString, JournalEntry> RestoreJournal::latestOfAll()
{
    return latest(QStringLiteral("RestoredMessages"), QString(), {});
}

QHash<QString, JournalEntry> RestoreJournal::uncertainOfAll()
{
    return latest(QStringLiteral("RestoresInFlight"), QString(), {});
}

// Rows are sorted by their time, column 5; since every time is UTC ISO text, text order is time
// order. Each later row overwrites the one before in the hash, so two rows for one id at 09:00 and
// 10:00 leave the 10:00 one. The in-flight table has no reply, so NULL is selected in its place
// and lastReply comes back empty.
QHash<QString, JournalEntry> RestoreJournal::latest(const QString& table, const QString& condition,
                                                    const QVariantList& params)
{
    const bool accepted = table == QLatin1String("RestoredMessages");
    RecordSet rs = m_db.query(QStringLiteral("SELECT MessageObjectID, TargetObjectID, TargetAddress, Server, %2, %3 "
                                             "FROM %1 %4 ORDER BY 5")
                                  .arg(table, accepted ? QStringLiteral("RestoredAtUtc") : QStringLiteral("StartedAtUtc"),
                                       accepted ? QStringLiteral("LastReply") : QStringLiteral("NULL"), condition),
                              params);
    QHash<QString, JournalEntry> latest;
    for (bool any = rs.moveFirst(); any && !rs.eof(); rs.moveNext()) {
        // For in-flight rows restoredAt holds StartedAtUtc.
        JournalEntry e{rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(), rs.value(3).toString(),
                       QDateTime::fromString(rs.value(4).toString(), Qt::ISODate), rs.value(5).toString()};
        latest.insert(e.messageObjectId, e); // later rows replace earlier ones
    }
    return latest;
}

} // namespace dw
