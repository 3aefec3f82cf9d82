#pragma once
// The restore workflow's way into the server: shows the login dialog when the shared directory
// connection is not open.

#include "platform/AppContext.h"

class QWidget;

namespace dw {

// True when ctx.cnRemoteDB is open afterwards (the user logged in now or earlier).
bool LogIntoServer(AppContext& ctx, QWidget* parent);

} // namespace dw
