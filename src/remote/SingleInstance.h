#pragma once
// One running program per user: a lock file in the user's runtime folder (or the temporary folder),
// held from the first check until the process ends. A lock left by a crashed process is taken over.

namespace dw {

struct AppContext;

// True when another running program holds the lock; otherwise this process holds it from now on.
bool anotherInstanceRunning(AppContext& ctx);

} // namespace dw
