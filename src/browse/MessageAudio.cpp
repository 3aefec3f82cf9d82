/*
 * Gets a message's audio parts out of the backup and lays them out for joining. A
 * BackupAudioSource carries the store, TAR and beep paths, plus an optional member index.
 * withBatchIndex wraps the stored index for a known set of ids. extractMessageParts pulls one
 * message's members into a folder and keeps its audio parts. joinInputs puts the beep between
 * those parts.
 */
#include "browse/MessageAudio.h"

#include "components/ArchiveExtractor.h"
#include "components/MessageExtraction.h"
#include "components/MessageParts.h"
#include "platform/AppContext.h"
#include "store/ArchiveMemberIndex.h"
#include "store/MessagePartsIndex.h"
#include "store/ObjectId.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace dw {

BackupAudioSource backupAudioSource(const AppContext& ctx)
{
    return {ctx.MessageStoreConnectString, ctx.BackupTarPath, ctx.folders().beepFile(), nullptr};
}

BackupAudioSource withBatchIndex(const BackupAudioSource& source, const QStringList& objectIds)
{
    BackupAudioSource batch = source;
    // Without a stored index, the source's own index, if any, is kept.
    if (std::shared_ptr<MemberIndex> stored = memberIndexOf(source.storePath))
        batch.memberIndex = std::make_shared<MessagePartsIndex>(std::move(stored), objectIds);
    return batch;
}

QStringList extractMessageParts(const BackupAudioSource& source, const QString& objectId, const QString& folder)
{
    // An unusable id, or a folder that cannot be made, yields no parts and nothing is extracted.
    if (!isUsableObjectId(objectId) || !QDir().mkpath(folder))
        return {};
    ArchiveExtractor archive;
    archive.setExtractionFolder(folder);
    archive.setOption(1);
    selectMessageMembers(archive, objectId);
    archive.setMemberIndex(source.memberIndex ? source.memberIndex : memberIndexOf(source.storePath));
    const int count = archive.extract(source.backupTarPath);
    // Of a damaged backup only a message whose files were all read whole is played or exported.
    if (archive.damage() && damageReachesMessage(*archive.damage(), count))
        throw std::runtime_error(messageDamageText(*archive.damage(), objectId).toStdString());
    if (count < 1)
        return {};
    return messageParts(archive.extractedFiles()).audio;
}

std::vector<std::string> joinInputs(const BackupAudioSource& source, const QStringList& parts)
{
    std::vector<std::string> inputs;
    for (const QString& part : parts) {
        // The beep goes before every part but the first: parts a, b, c give a, beep, b, beep, c.
        if (!inputs.empty())
            inputs.push_back(QFile::encodeName(source.beepPath).toStdString());
        inputs.push_back(QFile::encodeName(part).toStdString());
    }
    return inputs;
}

} // namespace dw
