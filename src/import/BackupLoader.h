#pragma once

#include "platform/AppContext.h"
#include "platform/MainFormState.h"

class QWidget;

namespace dw {

// The open-backup dialog and, when a file is chosen, the whole import. mainWindow is disabled while
// the import runs (null when there is no window).
void ConnectToTARFile(AppContext& ctx, MainFormState& form, QWidget* mainWindow);

} // namespace dw
