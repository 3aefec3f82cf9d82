#pragma once
// Where a message's files are taken out of the backup: the one set-up of the extraction for a
// message (the members MessageParts.h names, through the member index), whether a damaged backup
// leaves them whole, and the work folder the Extract button and the restore fill.

#include "components/ArchiveExtractor.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace dw {

struct AppContext;
class MemberIndex;

// Whether the damage leaves one message's files (the members of one pattern, written count of
// them) incomplete: one of them was cut short, or the break came before any of them or right after
// one of them, so that its further files may lie past it. Members read whole before the break of
// another member are the message's whole.
bool damageReachesMessage(const ArchiveDamage& damage, int written);
// damagedBackupText and what the damage did to the message: which of its files was cut short, or
// that its files may lie past the break.
QString messageDamageText(const ArchiveDamage& damage, const QString& objectId);

// The files of one message (the members that carry its object id, MessageParts.h), taken out of the
// backup into the work folder, which is emptied of files first.
struct ExtractedMessage {
    QString folder;
    QStringList files; // complete files written by this extraction, sorted by name
    int count = 0;     // files.size()
    // Why files of the message may be missing: a failed extraction, a leftover in the way, a member
    // that cannot be created, or a backup damaged where it reaches the message's files (a member cut
    // short is removed). Empty when none: a damage elsewhere in the backup leaves the message whole.
    QString problem;
    // messageDamageText when the damage reaches the message's files; empty otherwise.
    QString damage;
};
ExtractedMessage extractMessageFiles(const QString& folder, const QString& tarPath, const QString& objectId,
                                     std::shared_ptr<MemberIndex> index);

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

} // namespace dw
