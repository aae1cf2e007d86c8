#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.h"
#include "Platform/X11/X11Connection.h"

namespace qm::x11 {

// One RandR monitor. X11 has no backing scale, so points and pixels agree.
struct X11Monitor {
    // The monitor's first output, stable while the server runs; a monitor made without an output
    // (xrandr --setmonitor ... none) is numbered by its name atom, equally stable.
    std::uint32_t displayID = 0;
    std::string name;
    Rect frame;  // capture space
    int refreshRate = 60;
    bool isPrimary = false;
    bool operator==(const X11Monitor&) const = default;
};

// The monitors in RandR's order; the screen as one monitor when RandR reports none; nothing when
// the connection is lost.
std::vector<X11Monitor> readMonitors(const X11Connection& connection);

// The first monitor lying at the capture origin (else the primary, else the first): the screen
// whose height converts between capture and screen space.
std::optional<X11Monitor> originMonitor(const std::vector<X11Monitor>& monitors);

}  // namespace qm::x11
