/*
 * Initialises GStreamer on the first call and returns that result from then on, so a failed setup
 * is not retried.
 */
#include "Platform/GStreamer/GstPointers.h"

#include <mutex>

namespace qm::gstreamer {

bool ensureGStreamer() {
    static std::once_flag once;
    static bool isReady = false;
    std::call_once(once, [] {
        GError* raw = nullptr;
        isReady = gst_init_check(nullptr, nullptr, &raw) != FALSE;
        GErrorPtr error(raw);
    });
    return isReady;
}

}  // namespace qm::gstreamer
