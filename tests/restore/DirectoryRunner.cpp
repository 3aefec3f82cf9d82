// dw_directory_runner: dredgewell-cli, or the window, with the directory database of the tests (an
// SQLite file behind the SQLite ODBC driver, SqliteDirectory) in place of the server's. For tests and
// benchmarks that need restores in processes of their own (runs at once, runs killed).
//   DW_APP_FOLDER     the app folder (templates, wavcat, beep.wav; everything written goes there)
//   DW_TEST_DIRECTORY the directory file (made by SqliteDirectory)
// Usage: dw_directory_runner cli ARGUMENTS...   or   dw_directory_runner window
//        dw_directory_runner directory ALIAS NAME OBJECTID ADDRESS   (makes the directory file with one
//        subscriber and a mailbox with room)
#include "SqliteDirectory.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"
#include "platform/AppContext.h"
#include "shell/QtDialogs.h"
#include "platform/Processes.h"
#include "shell/MainWindow.h"
#include "support/Log.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

using namespace dw;

namespace {

void useTestDirectory(AppContext& ctx, const test::SqliteDirectory& directory)
{
    ctx.appFolder = qEnvironmentVariable("DW_APP_FOLDER");
    ctx.openDirectoryConnection = [&directory](const QString&) { return directory.connect(); };
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("directory") && argc == 6) {
        test::SqliteDirectory(qEnvironmentVariable("DW_TEST_DIRECTORY"))
            .add({QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                  QString::fromLocal8Bit(argv[5])});
        return 0;
    }
    if (mode != QLatin1String("cli") && mode != QLatin1String("window")) {
        std::fprintf(stderr, "usage: dw_directory_runner cli ARGUMENTS... | window | directory ALIAS NAME OBJECTID ADDRESS\n");
        return 2;
    }
    const test::SqliteDirectory directory(qEnvironmentVariable("DW_TEST_DIRECTORY"), test::SqliteDirectory::Existing);
    QtProcesses processes;
    Log log;
    AppContext ctx;
    if (mode == QLatin1String("cli")) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        ConsoleDialogs dialogs(err);
        setUpProgramContext(ctx, dialogs, processes, log);
        useTestDirectory(ctx, directory);
        log.open(ctx.folders().logFile());
        return runCommandLine(ctx, app.arguments().mid(2), out, err);
    }
    QApplication app(argc, argv);
    QtDialogs dialogs;
    setUpProgramContext(ctx, dialogs, processes, log);
    useTestDirectory(ctx, directory);
    frmMain window(ctx);
    dialogs.setParent(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
