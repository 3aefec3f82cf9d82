// dredgewell-cli find [--caller TEXT] [--from TEXT] [--subject TEXT] [--since DAY] [--until DAY]:
// the messages of every owner of the backup imported last that match (text anywhere, letter case and
// accents ignored; days as yyyy-MM-dd, both included), one tab-separated row each: the owner's
// address, then the columns `messages` prints. With --all-backups: every message of the backup library
// that matches, once, with how many backups hold it and the first and last of them (their paths).
// Status 0 also when nothing matched.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "library/BackupLibrary.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "store/MessageStoreReader.h"

#include <optional>

namespace dw {

namespace {

// A day as yyyy-MM-dd; an empty text is no bound.
bool readDay(const QString& text, QDate& day)
{
    if (text.isEmpty())
        return true;
    day = QDate::fromString(text, Qt::ISODate);
    return day.isValid();
}

// Every message of the backup library that matches, once, with how many backups hold it and the
// first and last of them.
int findAcrossBackups(const AppContext& ctx, const MessageCriteria& criteria, QTextStream& out, QTextStream& err)
{
    const QString catalog = BackupLibrary::catalogPath(ctx.folders());
    try {
        BackupLibrary library(catalog);
        RowPrinter print(out);
        library.findAcross(criteria, std::ref(print));
        print.flush();
        out.flush();
        return 0;
    } catch (const Failure& failure) {
        return failToRead(err, catalog, failure);
    }
}

} // namespace

int findCommand(AppContext& ctx, const ParsedArguments& parsed, QTextStream& out, QTextStream& err)
{
    if (!parsed.problem.isEmpty())
        return fail(err, parsed.problem);
    if (!parsed.rest.isEmpty())
        return fail(err, QStringLiteral("unexpected argument %1").arg(parsed.rest.first()));
    MessageCriteria criteria;
    criteria.caller = parsed.values.value(QStringLiteral("--caller"));
    criteria.from = parsed.values.value(QStringLiteral("--from"));
    criteria.subject = parsed.values.value(QStringLiteral("--subject"));
    for (const auto& [option, day] : {std::pair{QStringLiteral("--since"), &criteria.since},
                                      std::pair{QStringLiteral("--until"), &criteria.until}})
        if (!readDay(parsed.values.value(option), *day))
            return fail(err, QStringLiteral("%1 wants a day as yyyy-MM-dd, not %2").arg(option, parsed.values.value(option)));

    if (parsed.flags.contains(QStringLiteral("--all-backups")))
        return findAcrossBackups(ctx, criteria, out, err);
    // Its --from is the sender: the backup is the one imported last, or the one `use` opened.
    const std::optional<OpenedBackup> backup = commandBackup(ctx, ParsedArguments{}, err);
    if (!backup)
        return 1;
    try {
        RowPrinter print(out);
        backup->reader().eachFoundMessage(criteria, std::ref(print));
        print.flush();
        out.flush();
        return 0;
    } catch (const Failure& failure) {
        return failToRead(err, backup->storePath(), failure);
    }
}

} // namespace dw
