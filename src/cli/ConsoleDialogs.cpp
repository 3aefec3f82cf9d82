#include "cli/ConsoleDialogs.h"

namespace dw {

MsgAnswer ConsoleDialogs::message(const QString& text, MsgButtons buttons, const QString&)
{
    m_err << text << Qt::endl;
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

} // namespace dw
