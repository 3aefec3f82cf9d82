// dredgewell-cli export (--owner ADDRESS | OBJECTID...) --to DIR [--eml]: every message of the
// owner, or the messages with these object ids, as the window's export writes them. Each file written
// is named on standard output; messages without audio, messages that could not be written (status 1,
// the others are written) and the reason an export stopped on standard error.
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "export/MessageExport.h"
#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/PrintableText.h"
#include "store/MessageStoreReader.h"

#include <QDir>

#include <algorithm>
#include <optional>

namespace dw {

int exportCommand(AppContext& ctx, const ParsedArguments& parsed, QTextStream& out, QTextStream& err)
{
    if (!parsed.problem.isEmpty())
        return fail(err, parsed.problem);
    const QString owner = parsed.values.value(QStringLiteral("--owner"));
    const QString folder = parsed.values.value(QStringLiteral("--to"));
    if (folder.isEmpty())
        return fail(err, QStringLiteral("export needs --to DIR"));
    if (owner.isEmpty() == parsed.rest.isEmpty())
        return fail(err, QStringLiteral("export takes either --owner ADDRESS or object ids"));

    const std::optional<OpenedBackup> backup = commandBackup(ctx, parsed, err);
    if (!backup)
        return 1;
    makeCurrent(ctx, *backup);
    std::vector<StoredMessage> messages;
    try {
        MessageStoreReader store = backup->reader();
        messages = owner.isEmpty() ? store.messagesWithIds(parsed.rest) : store.storedMessagesOf(owner, MessageOrder::Arrival);
    } catch (const Failure& failure) {
        return failToRead(err, backup->storePath(), failure);
    }
    if (messages.empty())
        return fail(err, owner.isEmpty() ? QStringLiteral("none of these object ids is in the backup")
                                         : QStringLiteral("%1 has no messages in the backup").arg(owner));
    for (const QString& id : parsed.rest)
        if (std::none_of(messages.begin(), messages.end(), [&](const StoredMessage& m) { return m.MessageObjectID == id; }))
            fail(err, QStringLiteral("no message with object id %1").arg(id));

    const std::unique_ptr<WorkLock> lock = lockOrSay(ctx, QStringLiteral("exporting messages"), err);
    if (!lock)
        return ExitBusy;
    ExportOptions options;
    options.folder = QDir(folder).absolutePath();
    options.eml = parsed.flags.contains(QStringLiteral("--eml"));
    const ExportOutcome outcome = exportMessages(backupAudioSource(ctx), options, messages);
    for (const QString& file : outcome.files)
        out << printable(QDir(options.folder).filePath(file)) << '\n';
    out.flush();
    for (const QString& id : outcome.withoutAudio)
        fail(err, QStringLiteral("no audio in the backup for message %1").arg(id));
    for (const ExportFailure& failure : outcome.failed)
        fail(err, QStringLiteral("message %1 was not written: %2").arg(failure.objectId, failure.reason));
    if (!outcome.error.isEmpty())
        return fail(err, outcome.error);
    return outcome.failed.empty() ? 0 : 1;
}

} // namespace dw
