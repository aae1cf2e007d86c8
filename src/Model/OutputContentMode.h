#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

// sanitized (the default): the shared windows on the canvas; fullDesktop: the whole display, rules not
// applied, the program's own windows still left out.
enum class OutputContentMode { sanitized, fullDesktop };

template <>
struct EnumNames<OutputContentMode> {
    static constexpr std::array<std::string_view, 2> names{"sanitized", "fullDesktop"};
};

}  // namespace qm
