/*
 * Runs the command line in-process, with the two output streams writing into strings. When asked,
 * it first redirects the context's message boxes to a console writer on the error stream, and puts
 * the recorded dialogs back after the run.
 */
#include "CliRun.h"

#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"
#include "platform/AppContext.h"

#include <QTextStream>

namespace dw::test {

CliRun runCli(AppContext& ctx, const QStringList& arguments, CliBoxes boxes)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    ConsoleDialogs console(errStream);
    Dialogs* const recorded = ctx.dialogs;
    if (boxes == CliBoxes::OnErrorOutput)
        ctx.dialogs = &console;
    const int status = runCommandLine(ctx, arguments, outStream, errStream);
    ctx.dialogs = recorded;
    // Flushing here is what moves the buffered text into out and err before they are copied into
    // the result.
    outStream.flush();
    errStream.flush();
    return {status, out, err};
}

} // namespace dw::test
