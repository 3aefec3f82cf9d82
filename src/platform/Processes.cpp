/*
 * Runs other programs through QProcess and opens addresses through QDesktopServices. runAndWait()
 * waits for the start, then polls the program in 50 ms steps, handling queued events between them,
 * until it ends or timeoutMs has passed since the start.
 */
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>

namespace dw {

bool QtProcesses::openWithDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool QtProcesses::runAndWait(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(50)) {
        if (process.state() == QProcess::NotRunning)
            break;
        // User input stays queued, so the window repaints but takes no clicks until the wait ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (clock.elapsed() >= timeoutMs) {
            process.kill();
            process.waitForFinished(1000);
            return false;
        }
    }
    return process.exitStatus() == QProcess::NormalExit;
}

} // namespace dw
