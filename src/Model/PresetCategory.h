/*
 * Tells built-in presets from custom ones; the texts must stay in enumerator order.
 */
#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

enum class PresetCategory { builtIn, custom };

template <>
struct EnumNames<PresetCategory> {
    static constexpr std::array<std::string_view, 2> names{"builtIn", "custom"};
};

}  // namespace qm
