#pragma once
// The restore journal: one row for every message a server accepted, from the Restore button and from
// batches alike, so that nothing is sent twice by accident. It lives in its own SQLite file beside the
// message stores: a re-import replaces a backup's store, never the journal. Rows are keyed by the
// message's object id, the target subscriber and the server (object ids are unique on a server,
// whichever backup a message came from).

#include "platform/SqliteDb.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace dw {

struct AppContext;

struct JournalEntry {
    QString messageObjectId;
    QString targetObjectId; // the subscriber's object id
    QString targetAddress;  // the SMTP address the message went to
    QString server;
    QDateTime restoredAt; // UTC
    QString lastReply;    // the server's reply that accepted it
};

class RestoreJournal {
public:
    // Opens the journal, making the file and its table when they are missing. Throws Failure.
    explicit RestoreJournal(const QString& path);
    // Beside the message stores (AppFolders).
    static QString pathFor(const AppContext& ctx);

    // Notes an accepted message; a message sent again to the same target replaces its row.
    void record(const JournalEntry& entry);
    // Which of the ids already went to this target on this server.
    QSet<QString> restoredTo(const QString& targetObjectId, const QString& server, const QStringList& objectIds);
    // The latest restore of each of the ids that has one, to whatever target.
    QHash<QString, JournalEntry> latestOf(const QStringList& objectIds);
    // The latest restore of every message the journal holds.
    QHash<QString, JournalEntry> latestOfAll();

private:
    QHash<QString, JournalEntry> latest(const QString& condition, const QVariantList& params);

    SqliteDb m_db;
};

} // namespace dw
