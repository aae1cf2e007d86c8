#pragma once

// The screen helpers of the window code: the screen whose visible frame overlaps a rectangle most,
// a screen's display number, and the screen of a display number. Screen space (y up).

#include <cstdint>
#include <optional>

#include "Platform/Screens.h"

namespace qm {

// Screens with a positive overlap compete; the larger area wins, the earlier screen on a tie.
std::optional<ScreenInfo> screenWithLargestVisibleOverlap(const Screens& screens, const ScreenRect& rect);
std::optional<std::uint32_t> displayID(const std::optional<ScreenInfo>& screen);
// The first screen with that display number.
std::optional<ScreenInfo> screenForDisplayID(const Screens& screens, std::uint32_t displayID);

}  // namespace qm
