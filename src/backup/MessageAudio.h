#pragma once
// A message's audio as a restore sends it, for playback and export: its files taken out of the
// backup into a private folder (never the work folders the documented procedures empty and fill),
// in the order the restore joins them, the beep between two parts.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace dw {

struct AppContext;
class MemberIndex;

struct BackupAudioSource {
    QString storePath;     // the message store (its member index finds the files quickly)
    QString backupTarPath; // the backup the audio is read from
    QString beepPath;      // the separator between two parts
    // The index the files are found by; none: the store's own, opened for each message. A batch
    // sets one for all of its messages (withBatchIndex).
    std::shared_ptr<MemberIndex> memberIndex;
};
// The opened backup and its store, and the beep beside the program.
BackupAudioSource backupAudioSource(const AppContext& ctx);

// The source with one member index for these messages, read from the store once: each message's
// files are then found without a search of the index.
BackupAudioSource withBatchIndex(const BackupAudioSource& source, const QStringList& objectIds);

// Extracts the message's files into the folder (made if missing) and returns the paths of its audio
// parts in join order (MessageParts.h). Empty when the id is too short to pick files or the backup
// holds no audio of the message. Throws std::runtime_error naming the message when the backup is
// damaged where the message's files are (one of them cut short, or past the break).
QStringList extractMessageParts(const BackupAudioSource& source, const QString& objectId, const QString& folder);

// The inputs of the join: part 1, beep, part 2, beep, ..., part n.
std::vector<std::string> joinInputs(const BackupAudioSource& source, const QStringList& parts);

} // namespace dw
