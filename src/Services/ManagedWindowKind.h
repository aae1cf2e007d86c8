#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Model/EnumText.h"

namespace qm {

// The program's own windows. The texts of the first two are also their scene identifiers; no
// window is ever registered as preview (its controller owns the panel).
enum class ManagedWindowKind { simpleControl, output, preview };

template <>
struct EnumNames<ManagedWindowKind> {
    static constexpr std::array<std::string_view, 3> names{"simpleControl", "output", "preview"};
};

// The name under which the window's frame is saved between runs.
inline std::string frameAutosaveName(ManagedWindowKind kind) {
    return "Quillomere." + std::string(toString(kind)) + ".frame";
}

}  // namespace qm
