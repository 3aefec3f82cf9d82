#pragma once
// Runs a built program as a process of its own (wavcat, make-sample-backup, dredgewell-cli) and
// collects what it said.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace dw::test {

struct ToolRun {
    int exitCode = -1; // -1 when the program crashed or did not finish in time
    QString output;
    QString errors;
};

// The program of that name in the app folder, in the test's environment.
ToolRun runAppTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000);
// The program at that path, in the environment given; childSetUp runs in the child before the program.
ToolRun runProgram(const QString& path, const QStringList& arguments, int timeoutMs,
                   const QProcessEnvironment& environment, const std::function<void()>& childSetUp = {});

} // namespace dw::test
