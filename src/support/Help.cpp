/*
 * Finds the help page under the app folder and hands it to the desktop's viewer. When the page is
 * missing or nothing can show it, the user is told its path. Any Failure raised on the way is
 * shown as a numbered error report.
 */
#include "support/Help.h"

#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Processes.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace dw {

QString helpFilePath(const AppContext& ctx)
{
    // Native separators are used because the path is shown to the user in the messages.
    return QDir::toNativeSeparators(ctx.folders().helpPage());
}

QString noViewerText(const QString& path)
{
    return QStringLiteral("No program to show the help page was found on this computer. "
                          "The help page is the file:\n%1\n\nOpen it with a web browser.")
        .arg(path);
}

void LaunchHelp(AppContext& ctx, QWidget* /*owner*/)
{
    const auto onError = [&ctx](const Failure& f) {
        ctx.dialogs->message(numberedReport(QStringLiteral("Error "), f, QStringLiteral("LaunchHelp"),
                                            OwnerKind::Module, QStringLiteral("Module1")));
    };
    runStep([&] {
        const QString path = helpFilePath(ctx);
        // A folder of that name counts as missing.
        if (QFileInfo(path).isFile()) {
            // Without a browser the user must still learn where the page is.
            if (!ctx.processes->openWithDesktop(QUrl::fromLocalFile(path)))
                ctx.dialogs->message(noViewerText(path));
        } else
            ctx.dialogs->message(QStringLiteral("Could not find help file at:") + path);
    }, onError);
}

} // namespace dw
