/*
 * Turns the command declarations into roff for the man page. manPageSynopsis writes one line per
 * command, and manPageReference writes the COMMANDS, OPTIONS, EXIT STATUS and ENVIRONMENT
 * sections, each read again from cliCommands() and its sibling lists. Every piece of text goes
 * through roff(), which ends it with a newline so that pieces can be chained. Callers that need a
 * piece inline trim that newline off.
 */
#include "cli/ManPage.h"

#include "cli/CommandLine.h"
#include "cli/CommandDeclaration.h"

#include <algorithm>

namespace dw {

namespace {

// Text as roff shows it: backslashes and hyphens escaped, no line taken for a request.
QString roff(const QString& text)
{
    // Split into lines so that the check for a leading dot or quote applies to each line. For
    // example, the line ".x" becomes "\&.x" and so is not read as a request.
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Backslashes must be replaced first: "a-b" becomes "a\-b", while the reverse order would
        // turn the added backslash into "a\e-b".
        line.replace(QLatin1Char('\\'), QStringLiteral("\\e")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
        lines << line;
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString roff(const char* text)
{
    return roff(QString::fromUtf8(text));
}

QString optionLabel(const CliOption& option)
{
    // Help is listed as both -h and --help.
    if (qstrcmp(option.name, "--help") == 0)
        return QStringLiteral(".BR \\-h \", \" \\-\\-help\n");
    // An option with a value gets .BI, with the name in bold and the value in italic; trimmed()
    // drops roff's newline so that the value stays on the same request line.
    return option.value ? QStringLiteral(".BI \"%1 \" %2\n").arg(roff(option.name).trimmed(), QLatin1String(option.value))
                        : QStringLiteral(".B %1").arg(roff(option.name));
}

QString statusItems(const std::vector<CliStatus>& statuses)
{
    QString text;
    for (const CliStatus& s : statuses)
        text += QStringLiteral(".TP\n.B %1\n").arg(s.status) + roff(s.meaning);
    return text;
}

} // namespace

QString manPageSynopsis()
{
    QString text = QStringLiteral(".SH SYNOPSIS\n");
    for (const CliCommand& command : cliCommands()) {
        const QString prefix = QStringLiteral("dredgewell-cli ") + QLatin1String(command.name);
        text += QStringLiteral(".B ") + roff(prefix);
        // The usage text begins with the prefix, so cutting it off leaves the arguments. For
        // example, "dredgewell-cli use BACKUP" becomes "BACKUP".
        const QString rest = commandUsage(command).mid(prefix.size()).trimmed();
        if (!rest.isEmpty())
            text += roff(rest);
        text += QStringLiteral(".br\n");
    }
    return text + QStringLiteral(".B dredgewell\\-cli\n[COMMAND]\n.B \\-\\-help\n|\n.B \\-\\-version\n");
}

QString manPageReference()
{
    QString text = QStringLiteral(".SH COMMANDS\n");
    for (const CliCommand& command : cliCommands()) {
        text += QStringLiteral(".TP\n.B ") + roff(QString::fromUtf8(command.name) + QLatin1Char(' ') + command.arguments).trimmed() +
                QLatin1Char('\n') + roff(command.summary);
        // details is a C string, so a first byte of zero means it is empty.
        if (*command.details)
            text += roff(command.details);
        if (command.options.empty())
            continue;
        text += QStringLiteral(".RS\n");
        for (const CliOption& option : command.options)
            text += QStringLiteral(".TP\n") + optionLabel(option) + roff(option.help);
        text += QStringLiteral(".RE\n");
    }
    text += QStringLiteral(".SH OPTIONS\nAlone or after a command:\n");
    for (const CliOption& option : cliCommonOptions())
        text += QStringLiteral(".TP\n") + optionLabel(option) + roff(option.help);
    // The common statuses, then each status some commands add (once, however many add it), then the
    // commands with lists of their own.
    std::vector<CliStatus> statuses = cliCommonStatuses();
    // Only the first entry for a status number is kept. If a common status and a command's status
    // share a number, the common meaning is the one shown.
    for (const CliCommand& command : cliCommands()) {
        if (hasOwnStatusList(command))
            continue;
        for (const CliStatus& s : command.statuses) {
            if (std::none_of(statuses.begin(), statuses.end(), [&s](const CliStatus& o) { return o.status == s.status; }))
                statuses.push_back(s);
        }
    }
    text += QStringLiteral(".SH EXIT STATUS\n") + statusItems(statuses);
    // These lists are printed whole, without the merging above.
    for (const CliCommand& command : cliCommands()) {
        if (hasOwnStatusList(command))
            text += QStringLiteral(".PP\n.B %1\nhas statuses of its own:\n").arg(roff(command.name).trimmed()) +
                    statusItems(command.statuses);
    }
    text += QStringLiteral(".SH ENVIRONMENT\n");
    for (const CliVariable& variable : cliEnvironment())
        text += QStringLiteral(".TP\n.B %1\n").arg(QLatin1String(variable.name)) + roff(variable.meaning);
    return text;
}

} // namespace dw
