#pragma once
// Taking the files of one message out of the opened backup into the work folder beside the program.

#include <QString>

namespace dw {

struct AppContext;
class Grid;

// Shortest message object id that is ever used to pick files.
constexpr int MinimumObjectIdLength = 10;

struct ExtractedMessage {
    QString folder; // the work folder, emptied first
    int count = 0;  // files extracted; 0 also when the extraction failed
};

// Empties the work folder "TEMPMsgs" and extracts every member of BackupTarPath whose name contains
// the id, using the member index of the current message store when it matches the backup.
ExtractedMessage extractMessageFiles(AppContext& ctx, const QString& objectId);

// The Extract button: the current message of gridMessages is extracted and its folder shown.
void cmdExtractWAVFile_Click(AppContext& ctx, const Grid& gridMessages);

} // namespace dw
