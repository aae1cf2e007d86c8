#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Color.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Fake/FakeScreens.h"

namespace qm::test {

// The strips panels take from a screen's edges, in points.
struct ScreenInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

// Builds a fake desktop and the screens that go with it in a few lines. Frames are in capture
// space; the screens get the matching y-up frames (the first display added is the first screen).
class FakeDesktopBuilder {
public:
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    FakeScreens screens;

    // A display with a screen reporting its number, unless `withScreen` is false.
    FakeDesktopBuilder& display(std::uint32_t id, Rect frame, double scale = 2, std::string name = {},
                                ScreenInsets visible = {}, bool withScreen = true);
    FakeDesktopBuilder& app(std::int32_t pid, std::string name, std::string bundleIdentifier = {});
    // A window on top of the others, painted in its own colour (windowColor(id)).
    FakeDesktopBuilder& window(std::uint32_t id, std::optional<std::int32_t> pid, Rect frame,
                               std::optional<std::string> title = "Window title", bool active = false,
                               bool onScreen = true, int layer = 0);

    ShareableContent content(bool onScreenWindowsOnly = false) const {
        return desktop->shareableContent(true, onScreenWindowsOnly);
    }
};

// A distinct opaque colour for every window number below 2^18, and the pixel it gives in a frame.
Color windowColor(std::uint32_t windowID);
std::uint32_t windowPixel(std::uint32_t windowID);

}  // namespace qm::test
