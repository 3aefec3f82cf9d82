#pragma once
// A realistic backup TAR as the server's backup process writes it: the message-body dump
// "quorvel/export/tbl_BodyPart.data" (one record per body part, field 11 the MIME message with its
// audio attached), each message's audio parts as "quorvel/messages/<object id>_part<n>.wav", and
// whatever else a backup carries (padding members).

#include <QSet>
#include <QString>

#include <cstdint>

namespace sample {

struct SampleOptions {
    int messages = 20;
    int owners = 5;
    int audioKb = 16;     // audio per message, split over its one to three parts; 0: no audio at all
    int padding = 0;      // further small members (configuration rows and the like)
    bool gzip = false;
    std::uint32_t seed = 1; // the same options and seed give the same bytes
    // Messages (numbered from 0) left out; every other message is the same as without them, so a
    // series of backups can lose and gain known messages (more messages: new ones after the others).
    QSet<int> dropped;
};

struct SampleSummary {
    int messages = 0;
    int records = 0;
    int members = 0;
    qint64 dumpBytes = 0;
    qint64 largestRecord = 0;
};

// Writes the backup to path (through a temporary file beside it, renamed at the end). Throws
// std::runtime_error with the reason when it cannot.
SampleSummary writeSampleBackup(const QString& path, const SampleOptions& options);

// A dump field as the server's unload writes it: "\" before "\", "|" and line feeds.
QByteArray escapeDumpField(const QByteArray& field);

} // namespace sample
