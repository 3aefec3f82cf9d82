/*
 * Turns dredgewell-cli's arguments into one command's run, and prints usage, help and version text
 * laid out from the declarations in cliCommands(). runCommandLine matches the first argument
 * against the command names and answers --help, -h and --version before anything is parsed.
 * parseCommandArguments then splits the remaining arguments into option values, flags and bare
 * arguments, and the bare-argument count is checked unless the command checks its own. listLine,
 * statusBlock, statusList and commandUsage lay out names, options and exit statuses. Every
 * command-line error returns status 2.
 */
#include "cli/CommandLine.h"

#include "cli/CommandDeclaration.h"

#include <QRegularExpression>

#include <algorithm>

namespace dw {

namespace {

// The width of the name column of an options or environment list.
constexpr int NameColumn = 24;

// True when the usage's arguments name the option themselves ("(--owner ADDRESS | OBJECTID...)").
bool mentions(const char* arguments, const QString& option)
{
    // The name must not be preceded or followed by '-' or a word character, so "--owner" matches
    // in "(--owner ADDRESS | OBJECTID...)" but not within "--owners".
    const QRegularExpression name(QStringLiteral("(^|[^-\\w])%1(?![-\\w])").arg(QRegularExpression::escape(option)));
    return QString::fromUtf8(arguments).contains(name);
}

QString optionName(const CliOption& option)
{
    // --help is shown together with its short form -h, which asksForHelp also accepts.
    const QString name = QLatin1String(option.name) == QLatin1String("--help") ? QStringLiteral("-h, --help")
                                                                                : QLatin1String(option.name);
    return option.value ? name + QLatin1Char(' ') + QLatin1String(option.value) : name;
}

// "  NAME    text", continued lines of the text under its first.
QString listLine(const QString& name, const char* text)
{
    const QString lead = QStringLiteral("  ") + name;
    const QString indent(NameColumn, QLatin1Char(' '));
    // A lead shorter than 24 columns is padded to 24; a lead of 24 or more ends its line, and the
    // text starts on the next line under the column.
    QString line = lead.size() < NameColumn ? lead.leftJustified(NameColumn) : lead + QLatin1Char('\n') + indent;
    // Line breaks inside a help text continue at the same 24-column indent.
    line += QString::fromUtf8(text).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    return line + QLatin1Char('\n');
}

QString statusBlock(const std::vector<CliStatus>& statuses)
{
    QString block;
    // Each status is one "  N  meaning" line, and the meaning's further lines are indented five
    // spaces.
    for (const CliStatus& s : statuses)
        block += QStringLiteral("  %1  ").arg(s.status) +
                 QString::fromUtf8(s.meaning).replace(QLatin1Char('\n'), QStringLiteral("\n     ")) + QLatin1Char('\n');
    return block;
}

// Puts the statuses on one line, with line breaks turned into spaces, for commands whose status
// list is entirely their own.
QString statusList(const std::vector<CliStatus>& statuses)
{
    QStringList parts;
    for (const CliStatus& s : statuses)
        parts << QStringLiteral("%1 %2").arg(s.status).arg(QString::fromUtf8(s.meaning).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString commonOptions()
{
    QString text = QStringLiteral("Options (after the command, or alone):\n");
    for (const CliOption& option : cliCommonOptions())
        text += listLine(optionName(option), option.help);
    return text;
}

int usage(QTextStream& err, const QString& problem)
{
    // Lists every command's usage after the problem; returns 2, the status for a wrong command
    // line.
    err << "dredgewell-cli: " << problem << "\nusage:\n";
    for (const CliCommand& command : cliCommands())
        err << "  " << commandUsage(command) << '\n';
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
    for (const CliCommand& command : cliCommands()) {
        out << "  " << commandUsage(command) << '\n';
        for (const QString& line : QString::fromUtf8(command.summary).split(QLatin1Char('\n')))
            out << "      " << line << '\n';
    }
    // The common statuses come first; then each command either adds its extra statuses to the
    // block or gives its own complete list on one line.
    out << '\n' << commonOptions() << "\nExit status:\n" << statusBlock(cliCommonStatuses());
    for (const CliCommand& command : cliCommands()) {
        if (hasOwnStatusList(command))
            out << "  " << command.name << ": " << statusList(command.statuses) << '\n';
        else
            out << statusBlock(command.statuses);
    }
    out << "\nEnvironment:\n";
    for (const CliVariable& variable : cliEnvironment())
        out << listLine(QLatin1String(variable.name), variable.meaning);
    out.flush();
    return 0;
}

int commandHelp(const CliCommand& command, QTextStream& out)
{
    out << "Usage: " << commandUsage(command) << '\n' << command.summary << '\n';
    // details may be an empty string, so its first character is checked before it is printed.
    if (*command.details)
        out << command.details << '\n';
    if (!command.options.empty()) {
        out << "\nOptions:\n";
        for (const CliOption& option : command.options)
            out << listLine(optionName(option), option.help);
    }
    out << '\n' << commonOptions() << '\n';
    if (hasOwnStatusList(command))
        out << "Exit status: " << statusList(command.statuses) << '\n';
    else
        out << "Exit status:\n" << statusBlock(statusesOf(command));
    out.flush();
    return 0;
}

int version(QTextStream& out)
{
    // The version numbers come from the DW_VERSION_* macros defined by the build.
    out << "dredgewell-cli " << DW_VERSION_MAJOR << '.' << DW_VERSION_MINOR << '.' << DW_VERSION_PATCH << Qt::endl;
    return 0;
}

bool asksForHelp(const QStringList& arguments)
{
    // The whole list is searched, so "-h" or "--help" in any position asks for help.
    return arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
}

} // namespace

QString commandUsage(const CliCommand& command)
{
    QString line = QStringLiteral("dredgewell-cli ") + QLatin1String(command.name);
    if (*command.arguments)
        line += QLatin1Char(' ') + QLatin1String(command.arguments);
    // Options the arguments text already names, and options marked inUsage false, are left out;
    // each other option is appended as "[--name VALUE]".
    for (const CliOption& option : command.options)
        if (option.inUsage && !mentions(command.arguments, QLatin1String(option.name)))
            line += QStringLiteral(" [%1]").arg(optionName(option));
    return line;
}

ParsedArguments parseCommandArguments(const CliCommand& command, const QStringList& arguments)
{
    ParsedArguments parsed;
    // Parsing stops at the first problem, and later arguments are not examined.
    for (int i = 0; i < arguments.size() && parsed.problem.isEmpty(); ++i) {
        const QString& argument = arguments[i];
        // Anything that does not start with "--", "-x" included, is a bare argument kept in order.
        if (!argument.startsWith(QStringLiteral("--"))) {
            parsed.rest << argument;
            continue;
        }
        // "--to=a=b" gives the name "--to", and section(1) later gives the value "a=b", so any
        // further '=' stays in the value.
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        const bool inlineValue = argument.contains(QLatin1Char('='));
        const auto option = std::find_if(command.options.begin(), command.options.end(),
                                         [&](const CliOption& o) { return name == QLatin1String(o.name); });
        // A repeated option with a value replaces the earlier one in the map, so the last one
        // wins.
        if (option == command.options.end())
            parsed.problem = QStringLiteral("unknown option %1").arg(name);
        else if (!option->value && inlineValue)
            parsed.problem = QStringLiteral("%1 takes no value").arg(name);
        else if (!option->value)
            parsed.flags << name;
        else if (inlineValue)
            parsed.values.insert(name, argument.section(QLatin1Char('='), 1));
        else if (i + 1 >= arguments.size())
            parsed.problem = QStringLiteral("%1 needs a value").arg(name);
        else
            parsed.values.insert(name, arguments[++i]);
    }
    return parsed;
}

// The usage line is printed only when the name matches a command; status 2 is returned either way.
int wrongCommandLine(QTextStream& err, const char* commandName, const QString& problem)
{
    for (const CliCommand& command : cliCommands())
        if (qstrcmp(command.name, commandName) == 0)
            err << "dredgewell-cli " << commandName << ": " << problem << "\nusage: " << commandUsage(command)
                << "\n(dredgewell-cli " << commandName << " --help tells more)\n";
    err.flush();
    return 2;
}

int runCommandLine(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty())
        return usage(err, QStringLiteral("no command given"));
    // Help and version come before anything is read or written, whatever else the line holds.
    const bool wantsVersion = arguments.contains(QLatin1String("--version"));
    for (const CliCommand& command : cliCommands()) {
        if (arguments.first() != QLatin1String(command.name))
            continue;
        const QStringList rest = arguments.mid(1);
        // A command's help comes before --version when both are given.
        if (asksForHelp(rest))
            return commandHelp(command, out);
        if (wantsVersion)
            return version(out);
        const ParsedArguments parsed = parseCommandArguments(command, rest);
        // Commands with argumentCount -1 receive the parse problem and the bare arguments
        // themselves, as addCommand checks arguments.problem.
        if (command.argumentCount >= 0 && !parsed.problem.isEmpty())
            return usage(err, parsed.problem);
        if (command.argumentCount >= 0 && parsed.rest.size() != command.argumentCount)
            return usage(err, QStringLiteral("%1 takes %2 argument(s)").arg(command.name).arg(command.argumentCount));
        return command.run(ctx, parsed, out, err);
    }
    // With no matching command name, --help or -h anywhere gives the general help, then --version
    // the version.
    if (asksForHelp(arguments))
        return help(out);
    if (wantsVersion)
        return version(out);
    return usage(err, QStringLiteral("unknown command '%1'").arg(arguments.first()));
}

} // namespace dw
