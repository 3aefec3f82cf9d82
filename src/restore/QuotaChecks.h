#pragma once
// modSonaraMessages, quota part: where the target subscriber's mailbox lives and whether it can still
// receive. Both procedures write their findings to the log and never show a message.

#include "platform/AppContext.h"

#include <QString>

namespace dw {

// Finds the subscriber's mailbox id and the name of the mail database that holds it. Both outputs are
// emptied first and are non-empty only when the lookup succeeded.
void GetQuotasForUsersMailbox(AppContext& ctx, const QString& subscriberObjectId, QString& mailDatabaseName,
                              QString& mailboxId);

// True when the mailbox is full (size at or above its receive limit) and whenever the check could not
// be made. A negative limit means no limit, up to a size of 2147483000 bytes.
bool bIsMailboxOverReceiveQuota(AppContext& ctx, const QString& mailboxId, const QString& mailDatabaseName);

} // namespace dw
