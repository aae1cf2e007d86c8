#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Geometry.h"

namespace qm {

// A display as the user picks it. Frames are in capture space.
struct ShareableDisplay {
    std::uint32_t id = 0;
    std::string name;
    Rect frame;
    Size logicalSize;  // points
    Size pixelSize;

    // "1512 x 982": the logical size, each side truncated toward zero.
    std::string sizeDescription() const;

    bool operator==(const ShareableDisplay& other) const;
};

}  // namespace qm

template <>
struct std::hash<qm::ShareableDisplay> {
    std::size_t operator()(const qm::ShareableDisplay& display) const;
};
