#pragma once

#include "Platform/Geometry.h"

namespace qm {

// A rectangle in screen space: points, y growing UPWARDS, origin at the bottom-left of the first
// screen. Kept a distinct type so it is never mixed up with a capture-space Rect.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ScreenRect&) const = default;
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    Size size() const { return Size{width, height}; }
};

// Converts between the two spaces, given the height of the first screen (capture space has its
// origin at the top-left of that screen).
inline ScreenRect toScreenSpace(const Rect& r, double firstScreenHeight) {
    return ScreenRect{r.x, firstScreenHeight - (r.y + r.height), r.width, r.height};
}
inline Rect toCaptureSpace(const ScreenRect& r, double firstScreenHeight) {
    return Rect{r.x, firstScreenHeight - (r.y + r.height), r.width, r.height};
}

}  // namespace qm
