#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

// The nine cells of a three-by-three grid, in row order.
enum class CameraPosition { topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight };

template <>
struct EnumNames<CameraPosition> {
    static constexpr std::array<std::string_view, 9> names{
        "topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight"};
};

// "Top Left", "Top", ... "Bottom Right".
std::string_view label(CameraPosition position);

}  // namespace qm
