#pragma once
// The one declaration of dredgewell-cli's commands: their arguments, options and exit statuses
// (CommandTable.cpp). The parser, --help (CommandLine.cpp) and the man page's synopsis, commands and
// exit statuses (ManPage.cpp) are all made from it; a new option or status is one line there.

#include "cli/CliOutput.h"

#include <QString>
#include <QTextStream>

#include <vector>

namespace dw {

struct AppContext;

struct CliOption {
    const char* name;  // "--to"
    const char* value; // the value's name in the usage ("DIR"); nullptr for a flag
    const char* help;
    // Whether the command's usage line names it; an option that several commands share (--from) is
    // listed with the options alone, so the usage shows the command's own form.
    bool inUsage = true;
};

struct CliStatus {
    int status;
    const char* meaning;
};

struct CliCommand {
    const char* name;
    const char* arguments; // as the usage shows them after the name
    // How many bare arguments the command line must hold; -1: the command checks its arguments itself
    // (and says what is wrong with the status it documents).
    int argumentCount;
    const char* summary; // what it does: the overview of --help, the man page
    const char* details; // the rest of what it does: its own --help, the man page; may be empty
    std::vector<CliOption> options;
    // Statuses of its own: added to the common ones, or, when it names one for 0, its whole list.
    std::vector<CliStatus> statuses;
    int (*run)(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
};

const std::vector<CliCommand>& cliCommands();
// The options every command takes (help and version).
const std::vector<CliOption>& cliCommonOptions();
// The statuses of every command that has no list of its own.
const std::vector<CliStatus>& cliCommonStatuses();
// What the environment can give the commands.
struct CliVariable {
    const char* name;
    const char* meaning;
};
const std::vector<CliVariable>& cliEnvironment();

// The command's statuses as its help lists them: its own list, or the common ones with its own added.
std::vector<CliStatus> statusesOf(const CliCommand& command);
// True when the command has a whole list of statuses of its own.
bool hasOwnStatusList(const CliCommand& command);

} // namespace dw
