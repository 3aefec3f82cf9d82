/*
 * Runs GMime's initialisation once per process, whichever thread calls first.
 */
#include "components/GMimeLibrary.h"

#include <gmime/gmime.h>

#include <mutex>

namespace dw {

void ensureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

} // namespace dw
