#include "cli/CommandLine.h"

#include "cli/Commands.h"

namespace dw {

namespace {

struct Command {
    const char* name;
    const char* arguments; // shown in the usage text
    int argumentCount; // -1: the command reads its own arguments (and answers its own --help)
    const char* summary; // what it does, for --help
    int (*run)(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
};

const Command Commands[] = {
    {"import", "BACKUP.tar", 1,
     "Imports the backup into its message store (the same store and summary as the window);\n"
     "the summary goes to standard output, the progress to standard error.",
     importCommand},
    {"owners", "", 0, "Lists the owners of the backup imported last: alias, name, address (tab-separated).",
     ownersCommand},
    {"messages", "ADDRESS", 1, "Lists that owner's messages of the backup imported last, one tab-separated row each.",
     messagesCommand},
    {"extract", "OBJECTID", 1,
     "Extracts that message's files into the work folder TEMPMsgs/; prints the folder and the count.",
     extractCommand},
    {"restore", "(OBJECTID... | --owner ADDRESS) --to ALIAS [options]", -1,
     "Restores messages of the backup imported last into a live mailbox; restore --help tells how.",
     restoreCommand},
    {"find", "[--caller TEXT] [--from TEXT] [--subject TEXT] [--since DAY] [--until DAY]", -1,
     "Lists the messages of every owner that match (text anywhere, letter case and accents ignored;\n"
     "days as yyyy-MM-dd): the owner's address, then the columns of messages.",
     findCommand},
    {"export", "(--owner ADDRESS | OBJECTID...) --to DIR [--eml]", -1,
     "Writes the messages into DIR: one WAV each (parts joined with the beep), with --eml the message as\n"
     "a restore would submit it, and messages.csv; never overwrites a file.",
     exportCommand},
};

const char ExitStatuses[] = "Exit status:\n"
                            "  0  the command succeeded\n"
                            "  1  the command failed; the reason is on standard error\n"
                            "  2  the command line was wrong; the usage is on standard error\n"
                            "  6  another Dredgewell is importing, extracting, exporting or restoring in the same\n"
                            "     data folder (import, extract, export, restore); try again when it has finished\n";

const char Options[] = "Options (after the command, or alone):\n"
                       "  -h, --help  show this help and exit\n"
                       "  --version   show the version and exit\n";

QString commandLine(const Command& command)
{
    return QStringLiteral("dredgewell-cli %1%2%3")
        .arg(QLatin1String(command.name), QLatin1String(*command.arguments ? " " : ""),
             QLatin1String(command.arguments));
}

int usage(QTextStream& err, const QString& problem)
{
    err << "dredgewell-cli: " << problem << "\nusage:\n";
    for (const Command& command : Commands)
        err << "  " << commandLine(command) << '\n';
    err << "  dredgewell-cli --help\n";
    err.flush();
    return 2;
}

int help(QTextStream& out)
{
    out << "Usage: dredgewell-cli COMMAND [ARGUMENT]\n"
           "The command-line companion of Dredgewell: imports a voice-messaging server's backup into its\n"
           "message store and lists what it holds, without a window. It shares its stores and the backup\n"
           "imported last with the window program.\n\nCommands:\n";
    for (const Command& command : Commands) {
        out << "  " << commandLine(command) << '\n';
        for (const QString& line : QString::fromUtf8(command.summary).split(QLatin1Char('\n')))
            out << "      " << line << '\n';
    }
    out << '\n' << Options << '\n' << ExitStatuses;
    out.flush();
    return 0;
}

int commandHelp(const Command& command, QTextStream& out)
{
    out << "Usage: " << commandLine(command) << '\n' << command.summary << "\n\n" << Options << '\n' << ExitStatuses;
    out.flush();
    return 0;
}

int version(QTextStream& out)
{
    out << "dredgewell-cli " << DW_VERSION_MAJOR << '.' << DW_VERSION_MINOR << '.' << DW_VERSION_PATCH << Qt::endl;
    return 0;
}

bool asksForHelp(const QStringList& arguments)
{
    return arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
}

} // namespace

int runCommandLine(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty())
        return usage(err, QStringLiteral("no command given"));
    // Help and version come before anything is read or written, whatever else the line holds.
    const bool wantsVersion = arguments.contains(QLatin1String("--version"));
    for (const Command& command : Commands) {
        if (arguments.first() != QLatin1String(command.name))
            continue;
        const QStringList rest = arguments.mid(1);
        if (asksForHelp(rest) && command.argumentCount >= 0)
            return commandHelp(command, out);
        if (wantsVersion)
            return version(out);
        if (command.argumentCount >= 0 && rest.size() != command.argumentCount)
            return usage(err, QStringLiteral("%1 takes %2 argument(s)").arg(command.name).arg(command.argumentCount));
        return command.run(ctx, rest, out, err);
    }
    if (asksForHelp(arguments))
        return help(out);
    if (wantsVersion)
        return version(out);
    return usage(err, QStringLiteral("unknown command '%1'").arg(arguments.first()));
}

} // namespace dw
