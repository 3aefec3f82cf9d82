// dredgewell-cli: the command-line companion of Dredgewell, on the same core, without a window.
#include "platform/AppContext.h"
#include "platform/Processes.h"
#include "shell/CommandLine.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dredgewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Dredgewell"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    dw::ConsoleDialogs dialogs(err);
    dw::QtProcesses processes;
    dw::Log log;
    dw::AppContext ctx;
    ctx.appFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    ctx.dialogs = &dialogs;
    ctx.processes = &processes;
    ctx.log = &log;
    ctx.endProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    log.open(dw::logFilePath(ctx.appFolder));
    return dw::runCommandLine(ctx, app.arguments().mid(1), out, err);
}
