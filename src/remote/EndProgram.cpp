#include "remote/EndProgram.h"

#include "platform/AppContext.h"
#include "platform/Dialogs.h"

namespace dw {

void EndProgram(AppContext& ctx, bool askFirst)
{
    if (askFirst && ctx.dialogs->message(QStringLiteral("Are you sure you want to exit?"), MsgButtons::YesNo) !=
                        MsgAnswer::Yes)
        return;
    ctx.endProcess(0);
}

} // namespace dw
