/*
 * Defines the camera shapes and, in the same order, the names that text and JSON conversion use.
 */
#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

enum class CameraShape { circle, square, roundedSquare };

template <>
struct EnumNames<CameraShape> {
    static constexpr std::array<std::string_view, 3> names{"circle", "square", "roundedSquare"};
};

}  // namespace qm
