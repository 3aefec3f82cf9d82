#pragma once
// dredgewell-cli: the program's import and views without a window, for scripts and tests.
//   import BACKUP.tar     imports the backup into its store; summary on standard output, progress and
//                         a damaged backup's warning on standard error
//   owners                owners of the backup imported last, one tab-separated row each
//   messages ADDRESS      that owner's messages, one tab-separated row each
//   extract OBJECTID      that message's files into the work folder; the folder and the count,
//                         tab-separated, on standard output
//   restore ...           messages into a live mailbox (restore --help)
// Each command is one file of this folder and one row of the table in CommandLine.cpp.

#include <QStringList>
#include <QTextStream>

namespace dw {

struct AppContext;

// Exit status of an import of a damaged backup: the complete records before the damage were imported
// and the summary printed, the warning is on standard error.
constexpr int ExitDamagedBackup = 3;

// Runs one command line (arguments without the program name); returns the exit status: 0 on
// success (and after --help or --version, which run nothing), 1 when the command failed, 2 for a
// wrong command line, ExitDamagedBackup (3) when an import read a damaged backup.
int runCommandLine(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace dw
