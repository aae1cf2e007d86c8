#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Geometry.h"

namespace qm::x11 {

// What a frame is made of, without the pixels: enough to tell where two frames may differ.
struct X11Composition {
    struct Layer {
        std::uint32_t key = 0;      // the window, so a move is told from a new window
        Rect frame;                 // capture space
        std::uint64_t version = 0;  // changes with every new reading of the pixels
        bool isOpaque = false;
        bool operator==(const Layer&) const = default;
    };
    std::vector<Layer> layers;  // back to front
    std::optional<Layer> cursor;
    Rect area;
    int width = 0, height = 0;
    std::uint64_t generation = 0;  // of the filter and configuration
    bool operator==(const X11Composition&) const = default;
};

// The capture-space rectangles outside which the two compositions give the same picture; none
// when they may differ anywhere (another size, area or generation, or windows restacked).
std::optional<std::vector<Rect>> changedAreas(const X11Composition& from, const X11Composition& to);

}  // namespace qm::x11
