/*
 * Answers screen queries from two independent stores, a list of screens and a table of pixel
 * sizes, which tests fill.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Platform/Screens.h"

namespace qm {

// Screens a test sets up by hand. Main thread only.
class FakeScreens final : public Screens {
public:
    std::vector<ScreenInfo> screens() const override { return screens_; }
    std::optional<Size> displayPixelSize(std::uint32_t displayID) const override;

    void setScreens(std::vector<ScreenInfo> screens) { screens_ = std::move(screens); }
    void addScreen(ScreenInfo screen) { screens_.push_back(std::move(screen)); }
    void setDisplayPixelSize(std::uint32_t displayID, std::optional<Size> size);

private:
    std::vector<ScreenInfo> screens_;
    // Not checked against screens_: a listed screen may lack a size here, and a size may have no
    // screen.
    std::map<std::uint32_t, Size> pixelSizes_;
};

}  // namespace qm
