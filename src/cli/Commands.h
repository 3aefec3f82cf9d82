#pragma once
// The commands of dredgewell-cli, one file each. Each takes its arguments as the parser read them
// from its declaration (CommandTable.cpp; the bare ones already counted for a command of a fixed
// count), writes its result to out and its problems to err, and returns the exit status.

#include "cli/CliOutput.h"

#include <QTextStream>

namespace dw {

struct AppContext;
struct BackupEntry;

int importCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int ownersCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int messagesCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int extractCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
// See RestoreCommand.h for its exit statuses.
int restoreCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int findCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int exportCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
// The backup library.
int backupsCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int addCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int useCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);
int diffCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);

// An entry as `backups` prints it: number, path, backup date, owners, messages, complete, imported.
QString backupLine(const BackupEntry& entry);

} // namespace dw
