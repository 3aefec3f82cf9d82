#pragma once
// The Restore button: puts the current message of the message grid back into a live subscriber's
// mailbox. Login, target choice and quota check here, with their boxes; the extraction, join and
// submission by RestoreJob; one message box tells the outcome.

#include "platform/AppContext.h"
#include "restore/RestoreJob.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace dw {

class Grid;

// What the subscriber search hands back.
struct SubscriberChoice {
    bool bCancelHit = true;
    QString strObjectID;
    QString strSMTPAddress;
    QString strDisplayName;
};

// The modal dialogs a restore opens and its progress feedback; tests answer from a script.
class RestoreUi {
public:
    virtual ~RestoreUi() = default;
    // The login dialog; afterwards ctx.cnRemoteDB tells whether it worked.
    virtual void showLogin() = 0;
    // The subscriber search, shown with the caption.
    virtual SubscriberChoice searchForSubscriber(const QString& caption) = 0;
    // Long work between the dialogs: `step` of `steps` (steps 0 when there is no count).
    virtual void progress(const QString& text, int step, int steps) = 0;
    // The long work is over (called before the outcome is shown).
    virtual void progressDone() = 0;
};

// Where a restore goes.
struct RestoreDestination {
    RestoreTarget target;
    TargetMailbox mailbox;
};

// The steps before anything is sent, in the Restore button's order: the login when not connected,
// the SMTP connection test, the target subscriber, its mailbox. Empty when a step stopped (that step
// has said why).
std::optional<RestoreDestination> chooseRestoreDestination(AppContext& ctx, RestoreUi& ui);

// Restores the message in the current row of gridMessages: its object id is read from the grid, the
// rest from its stored row (RestoreJob). `zone` is the zone the stores keep their arrival times in.
void cmdRestoreMessages_Click(AppContext& ctx, const Grid& gridMessages, RestoreUi& ui,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace dw
