// dredgewell-cli owners: the owners of the backup imported last.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "store/MessageStoreReader.h"

namespace dw {

int ownersCommand(AppContext& ctx, const ParsedArguments& arguments, QTextStream& out, QTextStream& err)
{
    return printFromCommandBackup(
        ctx, arguments, [](MessageStoreReader& store, RowPrinter& print) { store.eachOwner(std::ref(print)); }, out, err);
}

} // namespace dw
