#pragma once
// What an extraction from the backup means for one message: its files taken out into a work folder,
// and whether a damaged backup leaves them whole.

#include "components/ArchiveExtractor.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace dw {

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
};
ExtractedMessage extractMessageFiles(const QString& folder, const QString& tarPath, const QString& objectId,
                                     std::shared_ptr<MemberIndex> index);

} // namespace dw
