/*
 * Measures how far screens overlap a rectangle and looks screens up by display number, returning
 * nothing when none qualifies.
 */
#include "Windows/ScreenHelpers.h"

#include <algorithm>

namespace qm {

namespace {

double intersectionArea(const ScreenRect& a, const ScreenRect& b) {
    // Disjoint rectangles give a negative side. Each side is tested by itself, since two negatives
    // would multiply to a positive area. Spans 0 to 100 and 60 to 160 share 40.
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return (w > 0 && h > 0) ? w * h : 0;
}

}  // namespace

std::optional<ScreenInfo> screenWithLargestVisibleOverlap(const Screens& screens, const ScreenRect& rect) {
    std::optional<ScreenInfo> best;
    double bestArea = 0;
    for (const auto& screen : screens.screens()) {
        const double area = intersectionArea(screen.visibleFrame, rect);
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

std::optional<std::uint32_t> displayID(const std::optional<ScreenInfo>& screen) {
    return screen ? screen->displayNumber : std::nullopt;
}

// A screen without a display number equals no ID and is passed over.
std::optional<ScreenInfo> screenForDisplayID(const Screens& screens, std::uint32_t displayID) {
    for (const auto& screen : screens.screens())
        if (screen.displayNumber == displayID) return screen;
    return std::nullopt;
}

}  // namespace qm
