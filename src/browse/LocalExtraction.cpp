#include "browse/LocalExtraction.h"

#include "components/ArchiveExtractor.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Folders.h"
#include "platform/Grid.h"
#include "platform/Processes.h"
#include "platform/WaitCursor.h"
#include "store/ArchiveMemberIndex.h"

#include <QDir>
#include <QUrl>

namespace dw {

ExtractedMessage extractMessageFiles(AppContext& ctx, const QString& objectId)
{
    ExtractedMessage result{ctx.folders().messageFilesFolder(), 0};
    // Only this message's files may be in the folder afterwards.
    PrepareFolder(result.folder, true);
    ArchiveExtractor archive;
    archive.setExtractionFolder(result.folder);
    archive.setOption(1);
    archive.setPattern(QLatin1Char('*') + objectId + QLatin1Char('*'));
    archive.setMemberIndex(memberIndexOf(ctx.MessageStoreConnectString));
    result.count = archive.extract(ctx.BackupTarPath);
    return result;
}

void cmdExtractWAVFile_Click(AppContext& ctx, const Grid& gridMessages)
{
    const auto ignore = [](const Failure&) {};
    if (gridMessages.CurrentRow() < 1) {
        ctx.dialogs->message(QStringLiteral("You must selecte a message to extract"));
        return;
    }
    QString objectId;
    runStep([&] {
        objectId = gridMessages
                       .CellProperty(Grid::CellText, gridMessages.CurrentRow(),
                                     gridMessages.ColumnIndexOfKey(QStringLiteral("MessageObjectID")))
                       .toString();
    }, ignore);
    if (objectId.size() < MinimumObjectIdLength) {
        ctx.dialogs->message(QStringLiteral("Invalid message objectID value found for that message:") + objectId);
        return;
    }
    ExtractedMessage extracted;
    WaitCursor busy; // a backup without a usable member index is read from end to end
    runStep([&] { extracted = extractMessageFiles(ctx, objectId); }, ignore);
    if (extracted.count > 0) {
        // Without a file manager the user must still learn where the files are.
        if (!ctx.processes->openWithDesktop(QUrl::fromLocalFile(extracted.folder)))
            ctx.dialogs->message(QStringLiteral("The message's files are in this folder, which could not be opened: ")
                                 + QDir::toNativeSeparators(extracted.folder));
    } else
        ctx.dialogs->message(QStringLiteral("No messages found in the tar file for that message."));
}

} // namespace dw
