/*
 * Opens the saved-logins store only when its file exists. It picks the row of this workstation
 * user with the latest LastConnectTime and turns it into a SavedLogin: the server name with its
 * doubled quotes undone, and the password unscrambled with the program's scramble key.
 */
#include "remote/LastSavedLogin.h"

#include "platform/AppContext.h"
#include "platform/ErrorReport.h"
#include "platform/SqliteDb.h"
#include "remote/PasswordScrambler.h"
#include "remote/WorkStationInfo.h"

#include <QFileInfo>

namespace dw {

std::optional<SavedLogin> lastSavedLogin(AppContext& ctx)
{
    const QString store = ctx.folders().savedLogins();
    if (!QFileInfo::exists(store))
        return std::nullopt;
    try {
        RecordSet login = SqliteDb(store).query(
            QStringLiteral("SELECT * FROM Servers WHERE WindowsLoginName=? ORDER BY LastConnectTime DESC LIMIT 1"),
            {workStation(ctx).UserName()});
        // An empty result, meaning no login saved for this user, gives nothing.
        if (!login.moveFirst())
            return std::nullopt;
        // Names are stored with their quotes doubled.
        return SavedLogin{login.value(QStringLiteral("ServerName")).toString().replace(QStringLiteral("''"), QStringLiteral("'")),
                          login.value(QStringLiteral("Port")).toString(),
                          login.value(QStringLiteral("LoginName")).toString(),
                          UnscramblePassword(login.value(QStringLiteral("PWHash")).toString(), passwordScrambleKey(ctx), false)};
    } catch (const Failure&) {
        // Any Failure thrown while opening, querying or unscrambling ends in nothing rather than
        // an error.
        return std::nullopt;
    }
}

} // namespace dw
