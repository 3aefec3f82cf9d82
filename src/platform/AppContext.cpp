#include "platform/AppContext.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace dw {

std::unique_ptr<QSettings> AppContext::settings() const
{
    if (settingsFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Dredgewell"), QStringLiteral("Dredgewell"));
    return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

void takeEnvironmentPassword(AppContext& ctx)
{
    static const char* const Name = "DREDGEWELL_PASSWORD";
    if (!qEnvironmentVariableIsSet(Name))
        return;
    ctx.environmentPassword = qEnvironmentVariable(Name);
    qunsetenv(Name);
}

void setUpProgramContext(AppContext& ctx, Dialogs& dialogs, Processes& processes, Log& log)
{
    takeEnvironmentPassword(ctx);
    QCoreApplication::setOrganizationName(QStringLiteral("Dredgewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Dredgewell"));
    ctx.appFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    createPrivateFiles();
    // An installed program's data folder does not exist at its first start. When it cannot be made,
    // the window's start-up check says so, and the command line's first write fails with the reason.
    ctx.folders().makeWritableFolder();
    restrictWrittenFilesToOwner(ctx.folders());
    ctx.dialogs = &dialogs;
    ctx.processes = &processes;
    ctx.log = &log;
    // A file-size limit then fails the write that crosses it (reported like a full disk) instead of
    // ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    ctx.endProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
}

} // namespace dw
