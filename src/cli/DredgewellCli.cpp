// dredgewell-cli: the command-line companion of Dredgewell, on the same core, without a window.
#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"
#include "platform/AppContext.h"
#include "platform/Processes.h"
#include "support/Log.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    dw::ConsoleDialogs dialogs(err);
    dw::QtProcesses processes;
    dw::Log log;
    dw::AppContext ctx;
    dw::setUpProgramContext(ctx, dialogs, processes, log);
    log.open(ctx.folders().logFile());
    return dw::runCommandLine(ctx, app.arguments().mid(1), out, err);
}
