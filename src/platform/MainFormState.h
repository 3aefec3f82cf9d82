#pragma once
// Form-level state of the main window that the import and the views share.

#include "platform/RecordSet.h"

#include <QString>

namespace dw {

struct MainFormState {
    // Owners of the opened backup (alias, display name, address); opened by the import, read by the
    // owner view, closed by the start-up sequence before the next import.
    RecordSet rsUsers;
    // Messages stored by the current import.
    double TotalMessages = 0;
    // Folder the open-backup dialog starts in.
    QString LastFolder;
    // True from a press on the splitter until its release.
    bool bMovingSplitter = false;
};

} // namespace dw
