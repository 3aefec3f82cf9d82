// Dredgewell: the desktop program.
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/Processes.h"
#include "shell/MainWindow.h"
#include "support/Log.h"
#include "support/ProgramIcon.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dredgewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Dredgewell"));
    QApplication::setWindowIcon(dw::programIcon());

    dw::QtDialogs dialogs;
    dw::QtProcesses processes;
    dw::Log log;
    dw::AppContext ctx;
    ctx.appFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    ctx.dialogs = &dialogs;
    ctx.processes = &processes;
    ctx.log = &log;
    ctx.machineStoreFile = QStringLiteral("/etc/xdg/Dredgewell/MachineSettings.ini");
    ctx.endProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };

    dw::frmMain window(ctx);
    dialogs.setParent(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
