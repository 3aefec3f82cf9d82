#pragma once
// Backups into the library: the documented import of a backup followed by its entry, a whole set of
// backup files or folders at once with progress and cancel, and reopening a listed backup, imported
// again only when its file changed.

#include "import/BackupLoader.h"
#include "library/BackupLibrary.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace dw {

struct AppContext;
struct MainFormState;

// The documented import (importBackup), with the backup taken into the library of the data folder
// while it runs (ConcurrentTake), kept when the import read records. A library that cannot take it
// leaves the import as it is and says why in libraryProblem.
ImportOutcome importIntoLibrary(AppContext& ctx, MainFormState& form, const QString& tarPath, DumpProgress* progress,
                                const QTimeZone& zone, QString& libraryProblem);

// The backup files named: files as they are, folders searched (with their sub-folders) for "*.tar",
// in the order of their paths.
QStringList backupFilesIn(const QStringList& paths);

// Where an addition stands, handed to its report.
struct AddProgress {
    int backupsDone = 0;
    int backupsTotal = 0;
    qint64 records = 0;      // dump records read so far, over all backups
    QString current;         // the backup being imported
    double secondsLeft = -1; // estimated from the bytes of the backups; negative while unknown
};

struct AddOutcome {
    std::vector<qint64> taken; // entries made or made anew
    int unchanged = 0;         // listed backups whose file is unchanged: not imported
    QStringList problems;      // per backup that could not be added: "PATH: why"
    bool cancelled = false;
};

// Adds the backups of backupFilesIn(paths) to the library, importing each whose entry is missing or
// whose file changed. `report` is called as the work goes on; when it returns false the addition
// stops after the backup in hand.
AddOutcome addBackups(AppContext& ctx, const QStringList& paths, const std::function<bool(const AddProgress&)>& report);

// A listed backup whose file changed since it was taken in, imported again into its entry (the caller
// found it changed, and holds the work lock): the import's outcome, and the entry as it now stands.
struct ReimportedBackup {
    BackupEntry entry;
    ImportOutcome imported;
};
// Throws Failure when its file is gone or cannot be imported.
ReimportedBackup importAgain(AppContext& ctx, BackupLibrary& library, const BackupEntry& entry, DumpProgress* progress,
                             const QTimeZone& zone);

} // namespace dw
