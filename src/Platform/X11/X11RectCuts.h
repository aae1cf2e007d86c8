#pragma once

#include <cstddef>
#include <vector>

#include "Platform/Geometry.h"

namespace qm::x11 {

// Takes `cut` out of the areas, each cut into up to four pieces. Past maxPieces the areas are left
// as they are: what they stand for then lasts longer, never shorter.
inline void cutOut(std::vector<Rect>& areas, const Rect& cut, std::size_t maxPieces) {
    if (areas.empty() || areas.size() > maxPieces) return;
    std::vector<Rect> left;
    for (const Rect& r : areas) {
        const Rect common = r.intersection(cut);
        if (common.isEmpty()) {
            left.push_back(r);
            continue;
        }
        const Rect pieces[] = {
            {r.x, r.y, r.width, common.y - r.y},
            {r.x, common.maxY(), r.width, r.maxY() - common.maxY()},
            {r.x, common.y, common.x - r.x, common.height},
            {common.maxX(), common.y, r.maxX() - common.maxX(), common.height},
        };
        for (const Rect& p : pieces)
            if (!p.isEmpty()) left.push_back(p);
    }
    areas = std::move(left);
}

}  // namespace qm::x11
