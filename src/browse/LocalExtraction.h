#pragma once
// Taking the files of one message out of the opened backup into the work folder beside the program.

#include <QString>
#include <QStringList>

#include <memory>

namespace dw {

struct AppContext;
class Grid;
class MemberIndex;

// What extracting one message gave.
struct ExtractionOutcome {
    QString folder;  // the work folder
    int count = 0;   // files extracted
    QString problem; // empty when files were extracted; otherwise the text the window shows
    QStringList files; // the files this extraction wrote, sorted by name: nothing else in the folder
    QString damage;    // why files of the message may be missing, in the archive's words; empty when none
};

// The files of the message with this object id, without any dialog: empties the work folder
// "TEMPMsgs" and extracts every member of BackupTarPath whose name contains the id, using the member
// index of the current message store when it matches the backup. An id too short is refused.
// A caller extracting many messages passes one member index for all of them (memberIndexOf the
// current store); without one, each call opens the store's index anew.
ExtractionOutcome extractMessage(AppContext& ctx, const QString& objectId,
                                 std::shared_ptr<MemberIndex> index = nullptr);

// The Extract button: the current message of gridMessages is extracted and its folder shown.
void cmdExtractWAVFile_Click(AppContext& ctx, const Grid& gridMessages);

} // namespace dw
