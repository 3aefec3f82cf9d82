// dredgewell-cli extract OBJECTID: the files of one message of the backup imported last, into the
// work folder, as the Extract button takes them; the folder and the count on standard output.
#include "backup/MessageExtraction.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "store/MessageStoreReader.h"
#include "store/ObjectId.h"


namespace dw {

int extractCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    const QString objectId = arguments.rest.first();
    if (!isUsableObjectId(objectId))
        return fail(err, invalidObjectIdText(objectId));
    const std::optional<OpenedBackup> backup = commandBackup(ctx, arguments, err);
    if (!backup)
        return 1;
    // Only a message of that backup: any other id would pick whatever files happen to contain it.
    try {
        if (!backup->reader().message(objectId))
            return fail(err, QStringLiteral("the backup imported last holds no message %1").arg(objectId));
    } catch (const Failure& failure) {
        return failToRead(err, backup->storePath(), failure);
    }
    makeCurrent(ctx, *backup);
    const std::unique_ptr<WorkLock> lock = lockOrSay(ctx, QStringLiteral("extracting a message"), err);
    if (!lock)
        return ExitBusy;
    const ExtractionOutcome extracted = extractMessage(ctx, objectId);
    if (!extracted.problem.isEmpty())
        return fail(err, extracted.problem);
    out << tabSeparated({extracted.folder, QString::number(extracted.count)}) << Qt::endl;
    return 0;
}

} // namespace dw
