#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

// screen (the default): the display's visible area; dynamic: cropped to the shared windows' bounds.
enum class OutputFrameMode { screen, dynamic };

template <>
struct EnumNames<OutputFrameMode> {
    static constexpr std::array<std::string_view, 2> names{"screen", "dynamic"};
};

}  // namespace qm
