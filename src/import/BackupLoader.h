#pragma once
// Importing a backup: a fresh message store, the dump extracted from the TAR and read into the store.

#include "import/DumpReader.h"
#include "platform/AppContext.h"
#include "platform/MainFormState.h"

#include <QTimeZone>

namespace dw {

// The import of a chosen backup, without dialog or window: makes its store the current one, reads the
// dump into it and opens form.rsUsers on it. Returns the number of dump records read (0 when no store
// could be made or the TAR holds no dump; the reasons are shown through ctx.dialogs).
int importBackup(AppContext& ctx, MainFormState& form, const QString& tarPath, DumpProgress* progress,
                 const QTimeZone& zone);

// Extracts the dump of the TAR into the TempTAR folder and reads it into the current store.
void ReadBodyPartFile(AppContext& ctx, MainFormState& form, const QString& tarPath, int& recordCount,
                      DumpProgress* progress, const QTimeZone& zone);

// The summary box's text, e.g. "1520 total messages found in backup, 1523 records read from the TAR file."
QString importSummaryText(double totalMessages, int recordCount);

// Per-user setting naming the backup imported last, for the command-line companion.
inline constexpr const char* LastBackupPathKey = "ApplicationSettings/LastBackupPath";

} // namespace dw
