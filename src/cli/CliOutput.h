#pragma once
// What the commands of dredgewell-cli share: failure lines, rows as tab-separated lines, the store
// of the backup imported last, their arguments.

#include "backup/OpenedBackup.h"
#include "platform/WorkLock.h"

#include <QByteArray>
#include <QByteArrayView>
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
class SqliteStatement;

// Everything the commands print goes through printable() or printableLines() (platform/PrintableText.h):
// a stored value never drives the terminal or splits a row.

// "dredgewell-cli: " + message on err; returns the status of a failed command (1).
int fail(QTextStream& err, const QString& message);

// The status of a command that another Dredgewell keeps out of the data folder (WorkLock).
inline constexpr int ExitBusy = 6;

// The data folder's work lock for `activity`, or nothing after saying on err who holds it.
std::unique_ptr<WorkLock> lockOrSay(const AppContext& ctx, const QString& activity, QTextStream& err);

// "cannot read STORE: why" on err; returns 1.
int failToRead(QTextStream& err, const QString& store, const Failure& failure);

// The fields as one tab-separated line, each with its control characters (tabs and line breaks too) escaped.
QString tabSeparated(const QStringList& fields);

// Prints rows as they are read from the store, one line each, values separated by tabs: flags
// "true"/"false", date-times "yyyy-MM-dd HH:mm:ss", NULL as nothing. The lines are written in
// chunks, the last one when the printer goes.
class RowPrinter {
public:
    explicit RowPrinter(QTextStream& out) : m_out(out) {}
    ~RowPrinter() { flush(); }
    RowPrinter(const RowPrinter&) = delete;
    RowPrinter& operator=(const RowPrinter&) = delete;
    void operator()(const SqliteStatement& row);
    void flush();

private:
    QTextStream& m_out;
    QByteArray m_lines; // printed rows not yet written, UTF-8
};

// Appends one value (UTF-8) to a row being printed: every printed value goes through here, its
// control characters (tabs and line breaks too) escaped as printable() shows them.
void appendValue(QByteArray& line, QByteArrayView utf8);

struct ParsedArguments;

// Per-user setting: the library backup that `use` opened (its path), while it is the backup
// LastBackupPath names.
inline constexpr const char* BackupInUseKey = "ApplicationSettings/BackupInUse";

// The backup a command works on, reopened with its store: the one named by the command's --from (an
// entry of the backup library: its number or path), else the one `use` opened, else the one imported
// last. Nothing (with the reason on err) when there is none, its import did not run to its end, or a
// library backup's file changed since it was taken in.
std::optional<OpenedBackup> commandBackup(const AppContext& ctx, const ParsedArguments& arguments, QTextStream& err);

// Prints the rows read from the store of commandBackup(); returns the exit status. `read` hands each
// row to the printer it is given.
int printFromCommandBackup(const AppContext& ctx, const ParsedArguments& arguments,
                           const std::function<void(MessageStoreReader&, RowPrinter&)>& read, QTextStream& out,
                           QTextStream& err);

// A command's arguments as parseCommandArguments (CommandLine.h) read them: "--name VALUE" options,
// bare "--flag"s and the rest in order.
struct ParsedArguments {
    QMap<QString, QString> values;
    QSet<QString> flags;
    QStringList rest;
    QString problem; // an unknown option or one without its value
};

} // namespace dw
