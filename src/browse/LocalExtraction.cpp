/*
 * Handles the Extract button. It reads the current message's object id from the grid, then
 * extracts the message while holding the work lock under a wait cursor. Afterwards it either shows
 * the problem or opens the message's folder.
 */
#include "browse/LocalExtraction.h"

#include "backup/MessageExtraction.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Grid.h"
#include "platform/Processes.h"
#include "platform/WaitCursor.h"
#include "platform/WorkLock.h"

#include <QDir>
#include <QUrl>

namespace dw {

void cmdExtractWAVFile_Click(AppContext& ctx, const Grid& gridMessages)
{
    const auto ignore = [](const Failure&) {};
    // Row 0 is the caption row, so a row below 1 means no message is chosen.
    if (gridMessages.CurrentRow() < 1) {
        ctx.dialogs->message(QStringLiteral("You must selecte a message to extract"));
        return;
    }
    QString objectId;
    // A failure reading the cell is ignored and leaves objectId empty.
    runStep([&] {
        objectId = gridMessages
                       .CellProperty(Grid::CellText, gridMessages.CurrentRow(),
                                     gridMessages.ColumnIndexOfKey(QStringLiteral("MessageObjectID")))
                       .toString();
    }, ignore);
    ExtractionOutcome extracted;
    {
        const std::unique_ptr<WorkLock> lock = holdWorkLock(ctx, QStringLiteral("extracting a message"));
        if (!lock)
            return;
        WaitCursor busy; // a backup without a usable member index is read from end to end
        extracted = extractMessage(ctx, objectId);
    }
    if (!extracted.problem.isEmpty())
        ctx.dialogs->message(extracted.problem);
    // Without a file manager the user must still learn where the files are.
    else if (!ctx.processes->openWithDesktop(QUrl::fromLocalFile(extracted.folder)))
        ctx.dialogs->message(QStringLiteral("The message's files are in this folder, which could not be opened: ")
                             + QDir::toNativeSeparators(extracted.folder));
}

} // namespace dw
