#pragma once

namespace dw {

struct AppContext;

// Ends the process at once: no window closes, nothing is saved. With askFirst, only after the user
// answered Yes to "Are you sure you want to exit?" (No returns).
void EndProgram(AppContext& ctx, bool askFirst);

} // namespace dw
