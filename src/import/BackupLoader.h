#pragma once
// Importing a backup: a fresh message store, the dump extracted from the TAR and read into the store.

#include "backup/OpenedBackup.h"
#include "components/ArchiveExtractor.h"
#include "import/DumpReader.h"
#include "platform/AppContext.h"
#include "platform/MainFormState.h"

#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace dw {

class StoredRowSink;

// What an import gave.
struct ImportOutcome {
    int recordCount = 0;  // dump records read; 0 when no store could be made or the TAR holds no dump
    QStringList problems; // what went wrong, in the order it happened, as the texts the window shows
    // Set when the backup is damaged: the complete records before the damage were read (the window
    // warns after its summary).
    std::optional<ArchiveDamage> damage;
    // The backup now open (also the current one of ctx), with its state as the import left it; none
    // when no fresh store could be made.
    std::optional<OpenedBackup> backup;
};

// The import of a chosen backup, without dialog or window: makes its store the current one, reads the
// dump into it, counts its messages into form.TotalMessages and opens form.rsUsers on it. When no fresh
// store can be made, the current store and ctx.BackupTarPath stay those of the backup opened before.
// rows, when given, is told of every message row stored.
ImportOutcome importBackup(AppContext& ctx, MainFormState& form, const QString& tarPath, DumpProgress* progress,
                           const QTimeZone& zone, StoredRowSink* rows = nullptr);

// Extracts the dump of the TAR into the TempTAR folder and reads it into the current store; the records
// read and the problems go into outcome. Of a dump cut short by a damaged backup only the complete
// records are read.
void ReadBodyPartFile(AppContext& ctx, MainFormState& form, const QString& tarPath, ImportOutcome& outcome,
                      DumpProgress* progress, const QTimeZone& zone, StoredRowSink* rows = nullptr);

// The summary box's text, e.g. "1520 total messages found in backup, 1523 records read from the TAR file."
QString importSummaryText(double totalMessages, int recordCount);

// The warning shown after the summary when the backup is damaged: how far it could be read and how
// many complete records were imported.
QString damagedBackupWarning(const ArchiveDamage& damage, int recordCount);

// Per-user setting naming the backup imported last, for the command-line companion.
inline constexpr const char* LastBackupPathKey = "ApplicationSettings/LastBackupPath";

} // namespace dw
