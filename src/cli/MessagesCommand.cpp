// dredgewell-cli messages ADDRESS [--from BACKUP]: that owner's messages in the backup imported last
// (or opened by `use`), or in that backup of the library.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "store/MessageStoreReader.h"

namespace dw {

int messagesCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    const QString address = arguments.rest.first();
    return printFromCommandBackup(
        ctx, arguments, [&address](MessageStoreReader& store, RowPrinter& print) { store.eachMessageOf(address, std::ref(print)); },
        out, err);
}

} // namespace dw
