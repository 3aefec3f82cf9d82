#pragma once
// The restore journal: one row for every message a server accepted, from the Restore button and from
// batches alike, so that nothing is sent twice by accident. It lives in its own SQLite file beside the
// message stores: a re-import replaces a backup's store, never the journal. Rows are keyed by the
// message's object id, the target subscriber and the server (object ids are unique on a server,
// whichever backup a message came from). A message is claimed "in flight" (table RestoresInFlight)
// before its data goes to the server; the server's acceptance turns the claim into its row, a refusal
// removes it, and a run that ended in between leaves it: whether that message arrived is uncertain.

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
    // Opens the journal, making the file and its tables when they are missing; never through a
    // symbolic link in its place. Throws Failure.
    explicit RestoreJournal(const QString& path);
    // Beside the message stores (AppFolders).
    static QString pathFor(const AppContext& ctx);

    // Takes the journal's write lock for a moment and lets go: throws Failure with the reason when
    // another program holds it or the file cannot be written.
    void checkWritable();

    enum class Claim { Claimed, AlreadySent, Uncertain };
    // Before a message goes out (entry without reply): in one transaction, whether it already went to
    // that target on that server or a claim of it is in flight, else the claim. With sendAgain
    // neither stops it. Throws Failure.
    Claim claim(const JournalEntry& entry, bool sendAgain);
    // The claim of a message the server refused is taken back. Throws Failure.
    void release(const JournalEntry& entry);
    // Notes an accepted message, in place of its claim; a message sent again to the same target
    // replaces its row. Throws Failure.
    void record(const JournalEntry& entry);
    // Which of the ids have a claim in flight for this target on this server.
    QSet<QString> uncertainFor(const QString& targetObjectId, const QString& server, const QStringList& objectIds);
    // The claims in flight, by message (the latest one of each).
    QHash<QString, JournalEntry> uncertainOfAll();
    // Which of the ids already went to this target on this server.
    QSet<QString> restoredTo(const QString& targetObjectId, const QString& server, const QStringList& objectIds);
    // The latest restore of each of the ids that has one, to whatever target.
    QHash<QString, JournalEntry> latestOf(const QStringList& objectIds);
    // The latest restore of every message the journal holds.
    QHash<QString, JournalEntry> latestOfAll();

private:
    QHash<QString, JournalEntry> latest(const QString& table, const QString& condition, const QVariantList& params);
    QSet<QString> idsFor(const QString& table, const QString& targetObjectId, const QString& server,
                         const QStringList& objectIds);

    SqliteDb m_db;
};

} // namespace dw
