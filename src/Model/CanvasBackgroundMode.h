#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

enum class CanvasBackgroundMode { black, white, gray, customImage };

template <>
struct EnumNames<CanvasBackgroundMode> {
    static constexpr std::array<std::string_view, 4> names{"black", "white", "gray", "customImage"};
};

// "Black", "White", "Gray", "Image".
std::string_view label(CanvasBackgroundMode mode);

// Read leniently: any text that names no case (an older "desktop", another letter case) gives black;
// only a value that is not a text throws JsonError. Writing is the generic case name.
void from_json(const nlohmann::json& json, CanvasBackgroundMode& mode);

}  // namespace qm
