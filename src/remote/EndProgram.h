#pragma once

namespace dw {

struct AppContext;

// Ends the process at once: no window closes, nothing is saved. With askFirst, only after the user
// answered Yes to "Are you sure you want to exit?" (No returns), with exit status 0; without it (the
// fatal paths) with exit status 1.
void EndProgram(AppContext& ctx, bool askFirst);

} // namespace dw
