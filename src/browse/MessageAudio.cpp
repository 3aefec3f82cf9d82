#include "browse/MessageAudio.h"

#include "components/ArchiveExtractor.h"
#include "platform/AppContext.h"
#include "store/ArchiveMemberIndex.h"
#include "store/MessagePartsIndex.h"
#include "store/ObjectId.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace dw {

BackupAudioSource backupAudioSource(const AppContext& ctx)
{
    return {ctx.MessageStoreConnectString, ctx.BackupTarPath, ctx.folders().beepFile(), nullptr};
}

BackupAudioSource withBatchIndex(const BackupAudioSource& source, const QStringList& objectIds)
{
    BackupAudioSource batch = source;
    if (std::shared_ptr<MemberIndex> stored = memberIndexOf(source.storePath))
        batch.memberIndex = std::make_shared<MessagePartsIndex>(std::move(stored), objectIds);
    return batch;
}

QStringList extractMessageParts(const BackupAudioSource& source, const QString& objectId, const QString& folder)
{
    if (!isUsableObjectId(objectId) || !QDir().mkpath(folder))
        return {};
    ArchiveExtractor archive;
    archive.setExtractionFolder(folder);
    archive.setOption(1);
    archive.setPattern(QLatin1Char('*') + objectId + QLatin1Char('*'));
    archive.setMemberIndex(source.memberIndex ? source.memberIndex : memberIndexOf(source.storePath));
    if (archive.extract(source.backupTarPath) < 1)
        return {};
    QStringList parts;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        parts << file.absoluteFilePath();
    std::sort(parts.begin(), parts.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return parts;
}

std::vector<std::string> joinInputs(const BackupAudioSource& source, const QStringList& parts)
{
    std::vector<std::string> inputs;
    for (const QString& part : parts) {
        if (!inputs.empty())
            inputs.push_back(QFile::encodeName(source.beepPath).toStdString());
        inputs.push_back(QFile::encodeName(part).toStdString());
    }
    return inputs;
}

} // namespace dw
