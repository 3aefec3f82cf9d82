#pragma once
// The help page that ships beside the program, opened in the desktop's default viewer. Shared by the
// main window's Help menu and the login dialog's Help button.

#include "platform/AppContext.h"

class QWidget;

namespace dw {

// The page's place under the app folder.
QString helpFilePath(const AppContext& ctx);

// What the user is told when the page exists but no program could be found to show it: that, and
// the page's path.
QString noViewerText(const QString& path);

// Opens the help page, or says where it was looked for when it is missing. The owner is the window
// whose button or menu was used; the desktop viewer opens as a window of its own.
void LaunchHelp(AppContext& ctx, QWidget* owner);

} // namespace dw
