#pragma once
// dredgewell-cli restore: messages of the backup imported last into a live mailbox, without a window
// and without ever answering a question on the user's behalf. Its options and exit statuses are
// declared with the other commands' (CommandTable.cpp); restore --help lists them.

#include "cli/CliOutput.h"

#include <QTextStream>

namespace dw {

struct AppContext;

// Exit statuses of the restore command.
enum RestoreExit {
    RestoreAllDone = 0,      // every message sent or skipped (already restored)
    RestoreSomeFailed = 1,   // a message failed or is uncertain, the journal could not be written, or the
                             // restore could not start (no backup, no SMTP server)
    RestoreUsage = 2,        // a wrong command line
    RestoreLoginFailed = 3,  // no login, or the directory refused it
    RestoreNoSuchTarget = 4, // no subscriber, several, or one without a usable mailbox
    RestoreMailboxFull = 5,  // the target mailbox or the server's mail store is full
    RestoreBusy = 6,         // another Dredgewell works in the same data folder (ExitBusy)
};

int restoreCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err);

} // namespace dw
