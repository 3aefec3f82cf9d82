#include "CliRun.h"

#include "cli/CommandLine.h"

#include <QTextStream>

namespace dw::test {

CliRun runCli(AppContext& ctx, const QStringList& arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int status = runCommandLine(ctx, arguments, outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {status, out, err};
}

} // namespace dw::test
