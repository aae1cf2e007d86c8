#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.h"
#include "Platform/ScreenRect.h"

namespace qm {

// One screen as the windowing side reports it. Frames are in screen space (y up).
struct ScreenInfo {
    std::optional<std::uint32_t> displayNumber;  // the capture service's display id, when known
    std::string localizedName;
    ScreenRect frame;
    ScreenRect visibleFrame;  // without panels, docks and the top bar
    int maximumFramesPerSecond = 60;
    double backingScaleFactor = 1;
    bool operator==(const ScreenInfo&) const = default;
};

// The screens, in the system's order (the first is the one whose top-left is the capture origin).
// Main thread only.
class Screens {
public:
    virtual ~Screens() = default;
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The pixel size of a display of the capture service, when the display is known.
    virtual std::optional<Size> displayPixelSize(std::uint32_t displayID) const = 0;
};

}  // namespace qm
