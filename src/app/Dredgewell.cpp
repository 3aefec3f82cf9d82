// Dredgewell: the desktop program.
#include "platform/AppContext.h"
#include "shell/QtDialogs.h"
#include "platform/Processes.h"
#include "shell/MainWindow.h"
#include "support/Log.h"
#include "shell/ProgramIcon.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(dw::programIcon());
    // Lets the desktop match the window to the installed menu entry (and its icon).
    QApplication::setDesktopFileName(QStringLiteral("org.dredgewell.Dredgewell"));

    dw::QtDialogs dialogs;
    dw::QtProcesses processes;
    dw::Log log;
    dw::AppContext ctx;
    dw::setUpProgramContext(ctx, dialogs, processes, log);

    dw::frmMain window(ctx);
    dialogs.setParent(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
