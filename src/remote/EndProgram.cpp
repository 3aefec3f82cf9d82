#include "remote/EndProgram.h"

#include "platform/AppContext.h"
#include "platform/Dialogs.h"

namespace dw {

void EndProgram(AppContext& ctx, bool askFirst)
{
    if (askFirst && ctx.dialogs->message(QStringLiteral("Are you sure you want to exit?"), MsgButtons::YesNo) !=
                        MsgAnswer::Yes)
        return;
    // Asked for by the user, the end is a normal one; otherwise the program ends because it cannot go on.
    ctx.endProcess(askFirst ? 0 : 1);
}

} // namespace dw
