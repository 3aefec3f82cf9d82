/*
 * Takes one message's files out of a backup into an emptied folder and judges whether archive
 * damage reaches them. When it does, a member cut short is deleted from disk and from the list,
 * and the damage is described unless the extractor already reported a problem.
 */
#include "components/MessageExtraction.h"

#include "components/MessageParts.h"
#include "platform/Folders.h"

#include <QFile>

namespace dw {

bool damageReachesMessage(const ArchiveDamage& damage, int written)
{
    // No file written means the break may precede all of them. For example, 2 files written, no
    // member cut and the last member read not being one of the message's leave the message whole.
    return written < 1 || !damage.cutMember.isEmpty() || damage.lastMemberMatched;
}

QString messageDamageText(const ArchiveDamage& damage, const QString& objectId)
{
    const QString reach =
        damage.cutMember.isEmpty()
            ? QStringLiteral("Files of message %1 may lie past it and could not be read.").arg(objectId)
            : QStringLiteral("The file %1 of message %2 was cut short there and is not extracted.")
                  .arg(damage.cutMember, objectId);
    return damagedBackupText(damage) + QLatin1Char(' ') + reach;
}

ExtractedMessage extractMessageFiles(const QString& folder, const QString& tarPath, const QString& objectId,
                                     std::shared_ptr<MemberIndex> index)
{
    ExtractedMessage result{folder, {}, 0, {}};
    // Only this message's files may be in the folder afterwards.
    PrepareFolder(folder, true);
    ArchiveExtractor archive;
    archive.setExtractionFolder(folder);
    archive.setOption(1);
    selectMessageMembers(archive, objectId);
    archive.setMemberIndex(std::move(index));
    archive.extract(tarPath);
    result.files = archive.extractedFiles();
    result.problem = archive.problem();
    const std::optional<ArchiveDamage> damage = archive.damage();
    if (damage && damageReachesMessage(*damage, int(result.files.size()))) {
        // Half a recording must never pass for the message's audio.
        if (!damage->cutMember.isEmpty()) {
            const QString cut = folder + QLatin1Char('/') + damage->cutMember;
            QFile::remove(cut);
            result.files.removeOne(cut);
        }
        if (result.problem.isEmpty())
            result.problem = messageDamageText(*damage, objectId);
    }
    // Counted after the removal, so a deleted cut file is not included.
    result.count = int(result.files.size());
    return result;
}

} // namespace dw
