// dredgewell-cli owners: the owners of the backup imported last.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "store/MessageStoreReader.h"

namespace dw {

int ownersCommand(AppContext& ctx, const ParsedArguments&, QTextStream& out, QTextStream& err)
{
    return printFromLastStore(ctx, [](MessageStoreReader& store) { return store.owners(); }, out, err);
}

} // namespace dw
