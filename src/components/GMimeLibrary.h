#pragma once
// GMime is initialised once per process, on first use by any of our mail objects.

namespace dw {

void ensureGMime();

} // namespace dw
