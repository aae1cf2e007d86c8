#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Model/AppIdentity.h"
#include "Platform/Geometry.h"

namespace qm {

// A window as the source list shows it.
struct ShareableWindow {
    std::uint32_t id = 0;
    std::string title;  // exactly as reported; empty when there is none
    Rect frame;
    bool isOnScreen = false;
    bool isActive = false;
    AppIdentity application;

    // The title trimmed, or "Untitled Window" when nothing is left.
    std::string displayTitle() const;

    bool operator==(const ShareableWindow& other) const;
};

}  // namespace qm

template <>
struct std::hash<qm::ShareableWindow> {
    std::size_t operator()(const qm::ShareableWindow& window) const;
};
