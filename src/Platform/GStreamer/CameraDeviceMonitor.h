#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gst/gst.h>

namespace qm::gstreamer {

// Makes a new source element for one camera (a floating reference), or null when it cannot.
using CameraSourceFactory = std::function<GstElement*()>;

// A camera as the system lists it: its device node (or, for a camera without one, the system's own
// address of it), the name it shows, and how to open it.
struct CameraDeviceNode {
    std::string nodePath;
    std::string displayName;
    CameraSourceFactory makeSource;
};

// The cameras connected now, in the system's order, each listed once. Main thread.
class CameraDeviceMonitor {
  public:
    virtual ~CameraDeviceMonitor() = default;
    virtual std::vector<CameraDeviceNode> devices() const = 0;
};

}  // namespace qm::gstreamer
