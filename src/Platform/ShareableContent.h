#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.h"

namespace qm {

// What the screen-capture service reports. Objects are shared and immutable; filters hold them, and
// the service recognises them by their numbers (window id, process id, display id).

struct CaptureApplication {
    std::int32_t processID = 0;
    std::string bundleIdentifier;  // may be empty
    std::string applicationName;   // as reported, not trimmed
};

struct CaptureDisplay {
    std::uint32_t displayID = 0;
    Rect frame;      // points, capture space
    int width = 0;   // points
    int height = 0;  // points
};

// Layer 0 is an ordinary application window. Panels, docks, menus, notifications and the desktop
// have other layers.
struct CaptureWindow {
    std::uint32_t windowID = 0;
    std::optional<std::string> title;
    Rect frame;  // points, capture space, including the window manager's frame
    int windowLayer = 0;
    bool isOnScreen = false;
    bool isActive = false;
    std::shared_ptr<const CaptureApplication> owningApplication;  // may be missing
};

using CaptureApplicationRef = std::shared_ptr<const CaptureApplication>;
using CaptureDisplayRef = std::shared_ptr<const CaptureDisplay>;
using CaptureWindowRef = std::shared_ptr<const CaptureWindow>;

// One answer of the service. Windows are in the service's order: front to back.
struct ShareableContent {
    std::vector<CaptureDisplayRef> displays;
    std::vector<CaptureWindowRef> windows;
    std::vector<CaptureApplicationRef> applications;
};

}  // namespace qm
