/*
 * Runs the single-message restore behind the Restore button. The current grid row supplies an
 * object id. chooseRestoreDestination then walks the login, the SMTP test, the subscriber search
 * and the mailbox lookup, and a quota check follows. RestoreJob does the restore inside one block
 * that holds the work lock and the progress feedback. Its RestoreOutcome becomes one closing
 * message box once that block has ended.
 */
#include "restore/RestoreWorkflow.h"

#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "remote/DirectoryConnection.h"
#include "restore/QuotaChecks.h"
#include "restore/RestoreJob.h"
#include "restore/SmtpSubmission.h"
#include "platform/ErrorReport.h"
#include "platform/WorkLock.h"

namespace dw {

namespace {

// Clears the progress feedback when the long part of the restore ends, however it ends.
struct ProgressScope {
    RestoreUi& ui;
    // Because progress ends in a destructor, an early return or an exception out of the restore
    // block still clears it.
    ~ProgressScope() { ui.progressDone(); }
};

// The current row's object id; a cell that cannot be read gives an empty text.
QString currentObjectId(const Grid& grid)
{
    QString value;
    // The failure handler is empty, so a cell that cannot be read leaves value empty, and the
    // caller's length check then rejects it.
    runStep([&] {
        value = grid.CellProperty(Grid::CellText, grid.CurrentRow(), grid.ColumnIndexOfKey(QStringLiteral("MessageObjectID")))
                    .toString();
    }, [](const Failure&) {});
    return value;
}

} // namespace

std::optional<RestoreDestination> chooseRestoreDestination(AppContext& ctx, RestoreUi& ui)
{
    // The connection is checked again after the login dialog because showLogin returns nothing;
    // only the state of ctx.cnRemoteDB tells whether the login worked.
    if (!ctx.cnRemoteDB || !ctx.cnRemoteDB->isOpen()) {
        ui.showLogin();
        if (!ctx.cnRemoteDB || !ctx.cnRemoteDB->isOpen())
            return std::nullopt;
    }
    if (!InitMessageConnection(ctx))
        return std::nullopt;
    const SubscriberChoice choice = ui.searchForSubscriber(QStringLiteral("Select Subscriber as a Recipient"));
    if (choice.bCancelHit)
        return std::nullopt;
    RestoreDestination destination{{choice.strObjectID, choice.strSMTPAddress, choice.strDisplayName}, {}};
    // The mailbox part starts empty and is used only once the lookup has filled both of its
    // fields.
    GetQuotasForUsersMailbox(ctx, choice.strObjectID, destination.mailbox.mailDatabase, destination.mailbox.mailboxId);
    if (destination.mailbox.mailDatabase.isEmpty() || destination.mailbox.mailboxId.isEmpty()) {
        ctx.dialogs->message(QStringLiteral(
            "Could not fetch target subscriber's mailbox information.  Make sure the user is fully functional on "
            "the Convox server and try again or select a different target user."));
        return std::nullopt;
    }
    return destination;
}

void cmdRestoreMessages_Click(AppContext& ctx, const Grid& gridMessages, RestoreUi& ui, const QTimeZone& zone)
{
    Dialogs& dialogs = *ctx.dialogs;
    // A row number below 1 counts as no message row being current.
    if (gridMessages.CurrentRow() < 1) {
        dialogs.message(QStringLiteral("You must select a message to restore first"));
        return;
    }
    const QString objectId = currentObjectId(gridMessages);
    // An empty id from an unreadable cell also stops here, since its size is 0.
    if (objectId.size() < 10) {
        dialogs.message(QStringLiteral("Invalid message objectID value found for that message:") + objectId);
        return;
    }

    const std::optional<RestoreDestination> destination = chooseRestoreDestination(ctx, ui);
    if (!destination)
        return;
    if (bIsMailboxOverReceiveQuota(ctx, destination->mailbox.mailboxId, destination->mailbox.mailDatabase)) {
        dialogs.message(QStringLiteral(
            "The selected target users mailbox is over quota.  Please adjust the quota for this user, delete some "
            "messages or select a different target user."));
        return;
    }

    RestoreOutcome outcome;
    {
        // A null lock means the work lock was not obtained, and the function ends without a box of
        // its own.
        const std::unique_ptr<WorkLock> lock = holdWorkLock(ctx, QStringLiteral("restoring messages"));
        if (!lock)
            return;
        ProgressScope scope{ui};
        // Declared after scope, so it is destroyed first; the lock, declared before both, is
        // released last when the block closes.
        BoxesEndProgress progressGoesFirst(ctx.dialogs, [&ui] { ui.progressDone(); });
        RestoreJob job(ctx, destination->target, zone);
        job.setProgress([&ui](const QString& text, int step, int steps) { ui.progress(text, step, steps); });
        outcome = job.restore(objectId);
    }
    // Reached only after the block, so the box appears with the lock released and the progress
    // cleared.
    if (outcome.result == RestoreOutcome::NotExtracted)
        dialogs.message(QStringLiteral("The message's audio could not be taken out of the backup, so nothing was sent: ")
                        + outcome.detail);
    else if (outcome.result == RestoreOutcome::NoAudio)
        dialogs.message(QStringLiteral("No WAV files found in the tar file for that message."));
    else
        dialogs.message(outcome.sent() ? QStringLiteral("Message sent")
                                       : QStringLiteral("There was a problem sending the message - check the log file for details"));
}

} // namespace dw
