// dredgewell-cli backups: the backup library, one tab-separated line per backup by backup date:
// number, path, backup date, owners, messages, complete, imported.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "library/BackupLibrary.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"

namespace dw {

QString backupLine(const BackupEntry& entry)
{
    return tabSeparated({QString::number(entry.number), entry.path, entry.backupDate(), QString::number(entry.owners),
                         QString::number(entry.messages), entry.complete ? QStringLiteral("true") : QStringLiteral("false"),
                         entry.importedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

int backupsCommand(AppContext& ctx, const ParsedArguments&, QTextStream& out, QTextStream& err)
{
    const QString catalog = BackupLibrary::catalogPath(ctx.folders());
    try {
        for (const BackupEntry& entry : BackupLibrary(catalog).entries())
            out << backupLine(entry) << '\n';
        out.flush();
        return 0;
    } catch (const Failure& failure) {
        return failToRead(err, catalog, failure);
    }
}

} // namespace dw
