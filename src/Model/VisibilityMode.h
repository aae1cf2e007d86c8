/*
 * The two visibility modes and their texts, which are listed in the enumerators' order.
 */
#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

enum class VisibilityMode { allowList, blockList };

template <>
struct EnumNames<VisibilityMode> {
    static constexpr std::array<std::string_view, 2> names{"allowList", "blockList"};
};

}  // namespace qm
