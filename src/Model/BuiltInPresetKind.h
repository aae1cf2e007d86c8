#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

// In the order the built-in presets are made and listed. The identifier is the text.
enum class BuiltInPresetKind { presentation, meeting };

template <>
struct EnumNames<BuiltInPresetKind> {
    static constexpr std::array<std::string_view, 2> names{"presentation", "meeting"};
};

}  // namespace qm
