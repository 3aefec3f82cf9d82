#pragma once
// What the commands of dredgewell-cli share: failure lines, rows as tab-separated lines, the store
// of the backup imported last, and reading options.

#include "platform/RecordSet.h"
#include "platform/WorkLock.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace dw {

struct AppContext;
class Failure;
class MessageStoreReader;

// "dredgewell-cli: " + message on err; returns the status of a failed command (1).
int fail(QTextStream& err, const QString& message);

// The status of a command that another Dredgewell keeps out of the data folder (WorkLock).
inline constexpr int ExitBusy = 6;

// The data folder's work lock for `activity`, or nothing after saying on err who holds it.
std::unique_ptr<WorkLock> lockOrSay(const AppContext& ctx, const QString& activity, QTextStream& err);

// "cannot read STORE: why" on err; returns 1.
int failToRead(QTextStream& err, const QString& store, const Failure& failure);

// One row per record; tabs and line breaks inside values would break the rows, so they become spaces.
void printRows(RecordSet& rows, QTextStream& out);

// The store of the backup imported last, or nothing (with the reason on err): also when that import
// did not run to its end.
std::optional<QString> lastStore(const AppContext& ctx, QTextStream& err);

// Prints the rows read from the store of the backup imported last; returns the exit status.
int printFromLastStore(const AppContext& ctx, const std::function<RecordSet(MessageStoreReader&)>& read,
                       QTextStream& out, QTextStream& err);

// A command's arguments: "--name VALUE" options, bare "--flag"s and the rest in order.
struct ParsedArguments {
    QMap<QString, QString> values;
    QSet<QString> flags;
    QStringList rest;
    QString problem; // an unknown option or one without its value
};
ParsedArguments parseArguments(const QStringList& arguments, const QStringList& valueOptions,
                               const QStringList& flags = {});

} // namespace dw
