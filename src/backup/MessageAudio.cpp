/*
 * Joins the program's opened backup and store to the extraction and the join. backupAudioSource
 * takes the paths from the context, and withBatchIndex can set one member index for many messages.
 * extractMessageParts extracts one message and returns its audio parts, and joinInputs puts the
 * beep between them.
 */
#include "backup/MessageAudio.h"

#include "backup/MessageExtraction.h"
#include "backup/MessageParts.h"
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
    // When the store gives no index, the batch keeps the source's own index, which may be none.
    if (std::shared_ptr<MemberIndex> stored = memberIndexOf(source.storePath))
        batch.memberIndex = std::make_shared<MessagePartsIndex>(std::move(stored), objectIds);
    return batch;
}

QStringList extractMessageParts(const BackupAudioSource& source, const QString& objectId, const QString& folder)
{
    // A refused id or a folder that cannot be made returns an empty list, as a message with no
    // audio does.
    if (!isUsableObjectId(objectId) || !QDir().mkpath(folder))
        return {};
    // The source's index is used when set; otherwise the store's index is opened for this one
    // call.
    const ExtractedMessage extracted = extractMessageFiles(
        folder, source.backupTarPath, objectId, source.memberIndex ? source.memberIndex : memberIndexOf(source.storePath));
    // Of a damaged backup only a message whose files were all read whole is played or exported.
    if (!extracted.damage.isEmpty())
        throw std::runtime_error(extracted.damage.toStdString());
    return messageParts(extracted.files).audio;
}

std::vector<std::string> joinInputs(const BackupAudioSource& source, const QStringList& parts)
{
    std::vector<std::string> inputs;
    for (const QString& part : parts) {
        // The beep goes only between parts: a, b, c give a, beep, b, beep, c; no parts give no
        // inputs.
        if (!inputs.empty())
            inputs.push_back(QFile::encodeName(source.beepPath).toStdString());
        inputs.push_back(QFile::encodeName(part).toStdString());
    }
    return inputs;
}

} // namespace dw
