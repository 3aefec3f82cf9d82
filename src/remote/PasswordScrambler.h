#pragma once
// The reversible scrambler of saved passwords. Both stores of saved logins hold its output, so the
// algorithm and its key must stay exactly as they are for stored logins to stay readable.

#include <QString>

namespace dw {

struct AppContext;

// The key every caller passes: per-user setting "ApplicationSettings/PasswordScrambleKey", default 19437.
int passwordScrambleKey(const AppContext& ctx);

// Works on the text's ANSI (windows-1252) codes; the result has the input's length (plus four salt
// characters when salted) and may hold any code from 0 to 255.
QString ScramblePassword(const QString& text, int key, bool salted);
QString UnscramblePassword(const QString& text, int key, bool salted);

} // namespace dw
