#pragma once
// What the import tests share: a small dump, the summary and refusal the import shows, and the
// backup chosen in the open-file dialog.

#include "shell/OpenBackup.h"

#include "DumpFixture.h"
#include "TestContext.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

namespace dw::test {

inline const QTimeZone Berlin("Europe/Berlin");

// Three messages to two owners (one of them in two letter cases), a garbage line and an empty line.
inline QByteArray smallDump()
{
    return dumpOf({{"0000000001AAAA", "\"Ann Owner\" <ann@corp.example>", "First"},
                   {"0000000002BBBB", "\"Bob Brown\" <bob@corp.example>", "Second"}})
         + "garbage without fields\n\n"
         + dumpOf({{"0000000003CCCC", "\"Ann O.\" <ANN@corp.example>", "Third"}});
}
inline const QString SmallSummary = "3 total messages found in backup, 5 records read from the TAR file.";
inline const QString NoDump = "No tbl_BodyPart.data file found in that TAR file - make sure you select a TAR file created "
                       "for message backups by the Quorvel process.";

inline bool storeIsSound(const QString& storePath)
{
    return storeRows(storePath, "PRAGMA integrity_check") == QStringList{"ok"};
}

// Chooses the backup in the open-file dialog and runs the import without a main window.
inline void openBackup(TestContext& t, MainFormState& form, const QString& tar)
{
    t.dialogs.files.push_back(tar);
    ConnectToTARFile(t.ctx, form, nullptr, Berlin);
}

} // namespace dw::test
