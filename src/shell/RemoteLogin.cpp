#include "shell/RemoteLogin.h"

#include "remote/DirectoryConnection.h"
#include "shell/frmRemoteConnection.h"

namespace dw {

namespace {
bool connected(const AppContext& ctx)
{
    return ctx.cnRemoteDB && ctx.cnRemoteDB->isOpen();
}
} // namespace

bool LogIntoServer(AppContext& ctx, QWidget* parent)
{
    if (connected(ctx))
        return true;
    // A fresh dialog each time: after a cancel the next login starts from the saved logins again.
    frmRemoteConnection dialog(ctx, parent);
    dialog.exec();
    return connected(ctx);
}

} // namespace dw
