#pragma once
// SMTP submission of a restored message: the program's one mail session (InitMessageConnection) and
// the outgoing message handed to the server (SendMessageToServer_Sonara).

#include "mail/OutgoingMessage.h"
#include "platform/AppContext.h"

#include <QString>

namespace dw {


// Prepares the mail session (host: the server of the last login; port: setting
// "ApplicationSettings/SMTPPort", 25 by default) and proves the server accepts a connection, which
// stays open for the send. False after a message box that says why. A port above 0 replaces the
// setting's (the command line's --smtp-port).
bool InitMessageConnection(AppContext& ctx, int smtpPort = 0);

// Builds and sends the message. True only when the server accepted it; failures go to the log (a full
// mail store is also shown).
bool SendMessageToServer_Sonara(AppContext& ctx, const SonaraMessage& message);

} // namespace dw
