#pragma once
// dredgewell-cli: the program's import and views without a window, for scripts and tests.
//   import BACKUP.tar     imports the backup into its store; summary on standard output, progress and
//                         a damaged backup's warning on standard error
//   owners                owners of the backup imported last, one tab-separated row each
//   messages ADDRESS      that owner's messages, one tab-separated row each
//   extract OBJECTID      that message's files into the work folder; the folder and the count,
//                         tab-separated, on standard output
//   restore ...           messages into a live mailbox (restore --help)
//   find ...              messages of every owner that match
//   export ...            messages written into a folder
// Each command is one file of this folder and one entry of the declaration in CommandTable.cpp.

#include "cli/CliOutput.h"

#include <QStringList>
#include <QTextStream>

namespace dw {

struct AppContext;
struct CliCommand;

// Exit status of an import of a damaged backup: the complete records before the damage were imported
// and the summary printed, the warning is on standard error.
constexpr int ExitDamagedBackup = 3;

// Runs one command line (arguments without the program name); returns the exit status: 0 on
// success (and after --help or --version, which run nothing), 1 when the command failed, 2 for a
// wrong command line, ExitDamagedBackup (3) when an import read a damaged backup.
int runCommandLine(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);

// "dredgewell-cli NAME ARGUMENTS [OPTION]...": the command's line in the usage.
QString commandUsage(const CliCommand& command);

// The command's arguments as its declared options read them: "--name VALUE" or "--name=VALUE",
// "--flag", and the rest in order; an undeclared option or a missing value is the problem.
ParsedArguments parseCommandArguments(const CliCommand& command, const QStringList& arguments);

// A wrong command line of a command that checks its own: the problem and the command's usage on
// err; returns 2.
int wrongCommandLine(QTextStream& err, const char* commandName, const QString& problem);

} // namespace dw
