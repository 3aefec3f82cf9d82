/*
 * Starts another program as a child process, waits for it up to a time limit and returns its exit
 * code together with everything it wrote to standard output and standard error. runAppTool is a
 * shortcut that looks in the build's app folder and passes on the test's own environment.
 */
#include "AppTool.h"

#include <QProcess>

namespace dw::test {

ToolRun runAppTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    return runProgram(QStringLiteral(DW_APP_DIR "/") + program, arguments, timeoutMs,
                      QProcessEnvironment::systemEnvironment());
}

ToolRun runProgram(const QString& path, const QStringList& arguments, int timeoutMs,
                   const QProcessEnvironment& environment, const std::function<void()>& childSetUp)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (childSetUp)
        process.setChildProcessModifier(childSetUp);
    process.start(path, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    // Output is read only after the wait ends, so it holds whatever the child wrote up to then; a
    // crash or a timeout gives -1 in place of the exit code.
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace dw::test
