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

CliRun runCli(AppContext& ctx, const QStringList& arguments);

} // namespace dw::test
