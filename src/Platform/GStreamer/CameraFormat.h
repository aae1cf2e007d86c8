#pragma once

#include <gst/gst.h>

#include "Platform/GStreamer/GstPointers.h"

namespace qm::gstreamer {

// What the pipeline asks of a camera: the formats it accepts, best first, all of one kind, and whether
// that kind is JPEG and needs decoding before conversion.
struct CameraFormat {
    GstCapsPtr caps;
    bool isJpeg = false;
};

// Picks from what the camera offers: 1280x720 at 30 fps, raw before JPEG; then 1280x720 at any rate;
// then 30 fps at any size; then anything raw or JPEG. Offered caps that say nothing (ANY) get raw.
CameraFormat chooseCameraFormat(const GstCaps* offered);

}  // namespace qm::gstreamer
