#include "store/RestoreJournal.h"

#include "platform/AppContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dw {

namespace {

// Opening makes the file (SqliteDb opens only existing ones).
QString existingFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    return path;
}

// Times are kept as UTC text, so they read the same on any workstation.
QString utcText(const QDateTime& when)
{
    return when.toUTC().toString(Qt::ISODate);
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
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS RestoredMessages ("
        " MessageObjectID TEXT NOT NULL,"
        " TargetObjectID TEXT NOT NULL,"
        " TargetAddress TEXT NOT NULL,"
        " Server TEXT NOT NULL COLLATE NOCASE,"
        " RestoredAtUtc TEXT NOT NULL,"
        " LastReply TEXT,"
        " PRIMARY KEY (MessageObjectID, TargetObjectID, Server))"));
}

QString RestoreJournal::pathFor(const AppContext& ctx)
{
    return ctx.folders().restoreJournal();
}

void RestoreJournal::record(const JournalEntry& e)
{
    m_db.run(QStringLiteral("INSERT OR REPLACE INTO RestoredMessages (MessageObjectID, TargetObjectID, TargetAddress, "
                            "Server, RestoredAtUtc, LastReply) VALUES (?, ?, ?, ?, ?, ?)"),
             {e.messageObjectId, e.targetObjectId, e.targetAddress, e.server, utcText(e.restoredAt), e.lastReply});
}

QSet<QString> RestoreJournal::restoredTo(const QString& targetObjectId, const QString& server,
                                         const QStringList& objectIds)
{
    RecordSet rs = m_db.query(QStringLiteral("SELECT MessageObjectID FROM RestoredMessages WHERE TargetObjectID = ? "
                                             "AND Server = ? AND MessageObjectID IN (SELECT value FROM json_each(?))"),
                              {targetObjectId, server, jsonListParameter(objectIds)});
    QSet<QString> found;
    for (bool any = rs.moveFirst(); any && !rs.eof(); rs.moveNext())
        found.insert(rs.value(0).toString());
    return found;
}

QHash<QString, JournalEntry> RestoreJournal::latestOf(const QStringList& objectIds)
{
    return latest(QStringLiteral("WHERE MessageObjectID IN (SELECT value FROM json_each(?))"), {jsonListParameter(objectIds)});
}

QHash<QString, JournalEntry> RestoreJournal::latestOfAll()
{
    return latest(QString(), {});
}

QHash<QString, JournalEntry> RestoreJournal::latest(const QString& condition, const QVariantList& params)
{
    RecordSet rs = m_db.query(QStringLiteral("SELECT MessageObjectID, TargetObjectID, TargetAddress, Server, "
                                             "RestoredAtUtc, LastReply FROM RestoredMessages %1 ORDER BY RestoredAtUtc")
                                  .arg(condition),
                              params);
    QHash<QString, JournalEntry> latest;
    for (bool any = rs.moveFirst(); any && !rs.eof(); rs.moveNext()) {
        JournalEntry e{rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(), rs.value(3).toString(),
                       QDateTime::fromString(rs.value(4).toString(), Qt::ISODate), rs.value(5).toString()};
        latest.insert(e.messageObjectId, e); // later rows replace earlier ones
    }
    return latest;
}

} // namespace dw
