#pragma once
// The commands of dredgewell-cli, one file each. Each takes its arguments (already counted), writes
// its result to out and its problems to err, and returns the exit status. find and export take
// options ("--name VALUE"), which they read with parseArguments (CliOutput.h).

#include <QStringList>
#include <QTextStream>

namespace dw {

struct AppContext;

int importCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
int ownersCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
int messagesCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
int extractCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
// Reads its own options; see RestoreCommand.h for its exit statuses.
int restoreCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
int findCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);
int exportCommand(AppContext& ctx, const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace dw
