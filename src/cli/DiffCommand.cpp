// dredgewell-cli diff OLD NEW [--owner ADDRESS] [--gone | --new]: the messages of the older backup
// that the newer one no longer holds ("gone") and the ones new in it, by owner and arrival, one
// tab-separated line each: gone or new, object id, owner, arrival, caller, subject.
#include "cli/CliOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "library/BackupLibrary.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"

namespace dw {

int diffCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    if (!arguments.problem.isEmpty())
        return wrongCommandLine(err, "diff", arguments.problem);
    if (arguments.rest.size() != 2)
        return wrongCommandLine(err, "diff", QStringLiteral("diff compares two backups: OLD NEW"));
    ComparisonFilter filter;
    filter.gone = !arguments.flags.contains(QStringLiteral("--new"));
    filter.added = !arguments.flags.contains(QStringLiteral("--gone"));
    if (!filter.gone && !filter.added)
        return wrongCommandLine(err, "diff", QStringLiteral("--gone and --new exclude each other"));
    filter.owner = arguments.values.value(QStringLiteral("--owner"));
    const QString catalog = BackupLibrary::catalogPath(ctx.folders());
    try {
        BackupLibrary library(catalog);
        qint64 numbers[2] = {};
        for (int i = 0; i < 2; ++i) {
            const std::optional<BackupEntry> entry = library.resolve(arguments.rest[i]);
            if (!entry)
                return fail(err, QStringLiteral("%1 is not in the backup library; add it: dredgewell-cli add %1").arg(arguments.rest[i]));
            numbers[i] = entry->number;
        }
        RowPrinter print(out);
        library.compare(numbers[0], numbers[1], filter, std::ref(print));
        print.flush();
        out.flush();
        return 0;
    } catch (const Failure& failure) {
        return failToRead(err, catalog, failure);
    }
}

} // namespace dw
