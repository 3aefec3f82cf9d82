#pragma once
// GMime is initialised once per process, on first use by any of our mail objects.

#include <glib-object.h>

#include <memory>

namespace dw {

void ensureGMime();

// Owns one reference of a GObject (GMime's messages, parts, streams, parsers).
template <typename T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

} // namespace dw
