#pragma once
// Runs one of the programs built into the app folder (wavcat, make-sample-backup) and collects what
// it said.

#include <QString>
#include <QStringList>

namespace dw::test {

struct ToolRun {
    int exitCode = -1; // -1 when the program crashed or did not finish in time
    QString output;
    QString errors;
};

ToolRun runAppTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

} // namespace dw::test
