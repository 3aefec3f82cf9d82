/*
 * Takes one message's members out of the backup tar into a folder and judges whether archive
 * damage reaches them. extractMessageFiles empties the folder, sets up an ArchiveExtractor with
 * the message's member filter and index, and runs it. When damageReachesMessage says so, it
 * removes a cut-short file and records messageDamageText. extractMessage runs it on the work
 * folder and turns the result into the text the window shows.
 */
#include "backup/MessageExtraction.h"

#include "backup/MessageParts.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/Folders.h"
#include "store/ArchiveMemberIndex.h"
#include "store/ObjectId.h"

#include <QFile>

namespace dw {

bool damageReachesMessage(const ArchiveDamage& damage, int written)
{
    // For example, with 3 files written, no member cut and the break after an unrelated member,
    // the message counts as whole; with 0 written the break may hide all of it.
    return written < 1 || !damage.cutMember.isEmpty() || damage.lastMemberMatched;
}

QString messageDamageText(const ArchiveDamage& damage, const QString& objectId)
{
    // A cut member names the file that was lost; otherwise the text can only say files may lie
    // past the break.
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
    ExtractedMessage result{folder, {}, 0, {}, {}};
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
    // Damage that does not reach the message leaves the result with the archive's own problem
    // only.
    if (damage && damageReachesMessage(*damage, int(result.files.size()))) {
        // Half a recording must never pass for the message's audio.
        if (!damage->cutMember.isEmpty()) {
            // The cut member's path is rebuilt under the folder so both the file and its entry in
            // the list go.
            const QString cut = folder + QLatin1Char('/') + damage->cutMember;
            QFile::remove(cut);
            result.files.removeOne(cut);
        }
        result.damage = messageDamageText(*damage, objectId);
        // The archive's own problem is kept when there is one; the damage text fills in only when
        // it is empty.
        if (result.problem.isEmpty())
            result.problem = result.damage;
    }
    // Counted after the cut file is dropped, so half a recording never adds to the count.
    result.count = int(result.files.size());
    return result;
}

ExtractionOutcome extractMessage(AppContext& ctx, const QString& objectId, std::shared_ptr<MemberIndex> index)
{
    ExtractionOutcome outcome;
    outcome.folder = ctx.folders().messageFilesFolder();
    // A refused id returns before the work folder is emptied or the backup read.
    if (!isUsableObjectId(objectId)) {
        outcome.problem = invalidObjectIdText(objectId);
        return outcome;
    }
    ExtractedMessage extracted;
    // The failure handler adds nothing; the outcome is read only from extracted afterwards.
    runStep([&] {
        extracted = extractMessageFiles(outcome.folder, ctx.BackupTarPath, objectId,
                                        index ? index : memberIndexOf(ctx.MessageStoreConnectString));
    }, [](const Failure&) {});
    outcome.count = extracted.count;
    outcome.files = extracted.files;
    // The outcome's damage is the extraction's problem, which includes the damage text when no
    // other problem came first.
    outcome.damage = extracted.problem;
    // No files gives the not-found text with any problem after it; some files with a problem give
    // the partial-extraction text.
    if (outcome.count < 1)
        outcome.problem = QStringLiteral("No messages found in the tar file for that message.")
                        + (extracted.problem.isEmpty() ? QString() : QLatin1Char(' ') + extracted.problem);
    else if (!extracted.problem.isEmpty())
        outcome.problem = QStringLiteral("Not every file of the message could be extracted: ") + extracted.problem;
    return outcome;
}

} // namespace dw
