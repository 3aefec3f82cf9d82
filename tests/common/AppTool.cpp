#include "AppTool.h"

#include <QProcess>

namespace dw::test {

ToolRun runAppTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral(DW_APP_DIR "/") + program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace dw::test
