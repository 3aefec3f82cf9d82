// dredgewell-cli extract OBJECTID: the files of one message of the backup imported last, into the
// work folder, as the Extract button takes them; the folder and the count on standard output.
#include "browse/LocalExtraction.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "import/BackupLoader.h"
#include "platform/AppContext.h"

#include <QSettings>

namespace dw {

int extractCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QString objectId = arguments.first();
    if (objectId.size() < MinimumObjectIdLength)
        return fail(err, QStringLiteral("Invalid message objectID value found for that message:") + objectId);
    const std::optional<QString> store = lastStore(ctx, err);
    if (!store)
        return 1;
    ctx.MessageStoreConnectString = *store;
    ctx.BackupTarPath = ctx.settings()->value(QLatin1String(LastBackupPathKey)).toString();
    const ExtractedMessage extracted = extractMessageFiles(ctx, objectId);
    if (extracted.count < 1)
        return fail(err, QStringLiteral("No messages found in the tar file for that message."));
    out << extracted.folder << '\t' << extracted.count << Qt::endl;
    return 0;
}

} // namespace dw
