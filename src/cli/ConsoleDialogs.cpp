#include "cli/ConsoleDialogs.h"

#include "platform/PrintableText.h"

namespace dw {

MsgAnswer ConsoleDialogs::message(const QString& text, MsgButtons buttons, const QString&)
{
    m_err << printableLines(text) << Qt::endl;
    // Nobody is there to answer: a question is never taken as agreed.
    switch (buttons) {
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return MsgAnswer::Ok;
}

} // namespace dw
