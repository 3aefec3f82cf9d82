#pragma once
// Opening a backup from the window: the open-file dialog, the import with its progress window, and the
// summary.

#include "backup/OpenedBackup.h"
#include "platform/AppContext.h"
#include "platform/MainFormState.h"

#include <QTimeZone>

#include <optional>

class QWidget;

namespace dw {

// The open-backup dialog and, when a file is chosen, the whole import. mainWindow is disabled while
// the import runs (null when there is no window). Message dates are shown in zone. Returns the backup
// opened; nothing when none was chosen or no fresh store could be made for it.
std::optional<OpenedBackup> ConnectToTARFile(AppContext& ctx, MainFormState& form, QWidget* mainWindow,
                      const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace dw
