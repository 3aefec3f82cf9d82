#include "cli/CommandLine.h"

#include "cli/Commands.h"

namespace dw {

namespace {

struct Command {
    const char* name;
    const char* arguments; // shown in the usage text
    int argumentCount;
    int (*run)(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
};

const Command Commands[] = {
    {"import", "BACKUP.tar", 1, importCommand},
    {"owners", "", 0, ownersCommand},
    {"messages", "ADDRESS", 1, messagesCommand},
    {"extract", "OBJECTID", 1, extractCommand},
};

int usage(QTextStream& err, const QString& problem)
{
    err << "dredgewell-cli: " << problem << "\nusage:\n";
    for (const Command& command : Commands)
        err << "  dredgewell-cli " << command.name << (*command.arguments ? " " : "") << command.arguments << '\n';
    err.flush();
    return 2;
}

} // namespace

int runCommandLine(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty())
        return usage(err, QStringLiteral("no command given"));
    for (const Command& command : Commands) {
        if (arguments.first() != QLatin1String(command.name))
            continue;
        const QStringList rest = arguments.mid(1);
        if (rest.size() != command.argumentCount)
            return usage(err, QStringLiteral("%1 takes %2 argument(s)").arg(command.name).arg(command.argumentCount));
        return command.run(ctx, rest, out, err);
    }
    return usage(err, QStringLiteral("unknown command '%1'").arg(arguments.first()));
}

} // namespace dw
