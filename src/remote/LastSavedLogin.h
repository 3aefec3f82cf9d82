#pragma once
// The most recent saved login of this workstation user, read from the saved-logins store without any
// dialog: the command line logs in with it when it is given no login of its own.

#include <QString>

#include <optional>

namespace dw {

struct AppContext;

struct SavedLogin {
    QString server;
    QString port;
    QString login;
    QString password; // unscrambled
};

// Nothing when the store is missing, unreadable or holds no login of this user.
std::optional<SavedLogin> lastSavedLogin(AppContext& ctx);

} // namespace dw
