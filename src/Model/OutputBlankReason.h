#pragma once

#include <array>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

// Why the output is blanked. Never stored in the state file.
enum class OutputBlankReason {
    permissionMissing,
    noDisplaySelected,
    nothingSelected,
    panicHidden,
    contentUnavailable
};

template <>
struct EnumNames<OutputBlankReason> {
    static constexpr std::array<std::string_view, 5> names{
        "permissionMissing", "noDisplaySelected", "nothingSelected", "panicHidden", "contentUnavailable"};
};

}  // namespace qm
