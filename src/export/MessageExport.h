#pragma once
// Export: a set of stored messages written into a folder the user chose, for handing over. For each
// message one WAV file (its parts joined with the beep between them, the audio a restore sends) and,
// when asked, one .eml file (the message a restore submits, addressed to its owner, with a Date mail
// programs read and the audio named like the WAV file); then messages.csv listing them (UTF-8 with a
// byte-order mark; a cell a spreadsheet would read as a formula starts with an apostrophe). Names sort
// by arrival time and show the caller, cut to a length every common file system takes:
//   2026-03-07_093850_5551310716_2EBF1A86C0DE4A11.wav
// Nothing in the folder is ever overwritten: when a name is taken the export writes nothing. A message
// that cannot be written is reported and the others go on; its row in messages.csv holds the reason in
// place of the file's name.

#include "backup/MessageAudio.h"
#include "store/MessageStore.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <vector>

namespace dw {

struct ExportOptions {
    QString folder;
    bool eml = false;
    QTimeZone zone = QTimeZone::systemTimeZone(); // the zone the stored arrival times are in
};

// Told after each message; answering false cancels the rest (what was written stays, with its list).
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual bool exported(int done, int total) = 0;
};

// A message that could not be written, and why.
struct ExportFailure {
    QString objectId;
    QString reason;
};

struct ExportOutcome {
    int exported = 0;            // messages written with their audio
    QStringList files;           // names written into the folder, messages.csv last
    QStringList withoutAudio;    // object ids of messages the backup holds no audio for
    std::vector<ExportFailure> failed;
    bool cancelled = false;
    QString error;               // why the export stopped or wrote nothing; empty when it did not
};

// The file name of a message without its extension.
QString exportFileStem(const StoredMessage& message);

ExportOutcome exportMessages(const BackupAudioSource& source, const ExportOptions& options,
                             const std::vector<StoredMessage>& messages, ExportProgress* progress = nullptr);

} // namespace dw
