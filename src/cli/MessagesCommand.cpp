// dredgewell-cli messages ADDRESS: that owner's messages in the backup imported last.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "store/MessageStoreReader.h"

namespace dw {

int messagesCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    const QString address = arguments.rest.first();
    return printFromLastStore(
        ctx, [&address](MessageStoreReader& store, RowPrinter& print) { store.eachMessageOf(address, std::ref(print)); },
        out, err);
}

} // namespace dw
