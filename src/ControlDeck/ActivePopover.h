/*
 * Names the control deck's popovers and gives for them a list to loop over and a text for each
 * value.
 */
#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

// The deck's popovers; at most one is open at a time.
enum class ActivePopover { sources, presets, mode, display, frame, canvas, camera, info };

inline constexpr std::array<ActivePopover, 8> kAllPopovers{
    ActivePopover::sources, ActivePopover::presets, ActivePopover::mode,   ActivePopover::display,
    ActivePopover::frame,   ActivePopover::canvas,  ActivePopover::camera, ActivePopover::info};

template <>
struct EnumNames<ActivePopover> {
    // Same order as the enumerators, since an array holds no link to them: names[4] is "frame", as
    // ActivePopover::frame has the value 4.
    static constexpr std::array<std::string_view, 8> names{"sources", "presets", "mode",   "display",
                                                           "frame",   "canvas",  "camera", "info"};
};

}  // namespace qm
