#pragma once
// A message's parts in a backup, one rule for Extract, Play, Export and both kinds of restore: the
// members whose bare name contains the message's object id as plain text (letter case ignored; "*",
// "?" and "[" in an id are characters like any other) and that are not the dump. What is played, sent
// or exported of them is only the audio the join reads (RIFF/WAVE, or another format libsndfile
// opens), in join order (paths sorted, letter case ignored); the other files carrying the id are left
// out and named. Extract shows the user every file that carries the id.

#include <QString>
#include <QStringList>

namespace dw {

class ArchiveExtractor;

// True when the member (its full name as stored in the backup) is one of the message's files.
bool isMessageMember(const QString& memberName, const QString& objectId);
// Sets the extraction up to take the message's files.
void selectMessageMembers(ArchiveExtractor& archive, const QString& objectId);

struct MessageParts {
    QStringList audio;   // full paths, in join order
    QStringList skipped; // bare names of the files that are not audio
};
// Sorts the files taken out for a message into its audio parts and the rest.
MessageParts messageParts(const QStringList& files);

// True for a RIFF/WAVE file the join reads.
bool isWavFile(const QString& path);

// "ID has no audio in this backup"
QString noAudioText(const QString& objectId);
// The log line that names the files carrying the id that were left out.
QString skippedFilesLine(const QString& objectId, const QStringList& skipped);
// Why the file to attach must not go out as the join of these parts: not a WAV file, or less audio
// than the parts hold together. Empty when it may.
QString attachmentProblem(const QString& file, const QStringList& parts);

} // namespace dw
