#pragma once
// Runs one dredgewell-cli command line in the test's program context and keeps what it printed.

#include <QString>
#include <QStringList>

namespace dw {
struct AppContext;
}

namespace dw::test {

struct CliRun {
    int status;
    QString out;
    QString err;
};

// Where the command's message boxes go: to the test's recorded dialogs, or onto its error output as
// dredgewell-cli writes them.
enum class CliBoxes { Recorded, OnErrorOutput };

CliRun runCli(AppContext& ctx, const QStringList& arguments, CliBoxes boxes = CliBoxes::Recorded);

} // namespace dw::test
