#include "Platform/GStreamer/CameraFormat.h"

#include <string>

namespace qm::gstreamer {

namespace {

struct Preference {
    const char* caps;
    bool isJpeg;
};

// The order in which formats are worth taking. Raw 720p at 30 fps costs least to convert; MJPEG at the
// same size and rate beats raw at a crawl, which many webcams give at 720p over USB 2.
constexpr Preference kPreferences[] = {
    {"video/x-raw,width=1280,height=720,framerate=30/1", false},
    {"image/jpeg,width=1280,height=720,framerate=30/1", true},
    {"video/x-raw,width=1280,height=720", false},
    {"image/jpeg,width=1280,height=720", true},
    {"video/x-raw,framerate=30/1", false},
    {"image/jpeg,framerate=30/1", true},
    {"video/x-raw", false},
    {"image/jpeg", true},
};

}  // namespace

CameraFormat chooseCameraFormat(const GstCaps* offered) {
    std::size_t first = 0;  // raw at its best when nothing matches: negotiation then says why
    for (std::size_t i = 0; offered && i < std::size(kPreferences); ++i) {
        GstCapsPtr wanted(gst_caps_from_string(kPreferences[i].caps));
        if (gst_caps_can_intersect(offered, wanted.get())) {
            first = i;
            break;
        }
    }
    const bool isJpeg = kPreferences[first].isJpeg;
    // The rest of the same kind stays as fallback for a camera whose list was vaguer than its truth.
    std::string caps;
    for (std::size_t i = first; i < std::size(kPreferences); ++i) {
        if (kPreferences[i].isJpeg != isJpeg) continue;
        if (!caps.empty()) caps += "; ";
        caps += kPreferences[i].caps;
    }
    return CameraFormat{GstCapsPtr(gst_caps_from_string(caps.c_str())), isJpeg};
}

}  // namespace qm::gstreamer
