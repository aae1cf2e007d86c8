/*
 * Walks the windows from the top down while gathering the whole pixels that opaque ones cover, and
 * drops a window whose part in the area lies inside that region. Rounding leans towards keeping: a
 * window goes only when each pixel it touches there is covered. The remaining windows keep their
 * order.
 */
#include "Platform/X11/X11Occlusion.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

namespace qm::x11 {

namespace {

// Pairs pixman's init with its fini; a copy would finish the same data twice.
class Region {
public:
    Region() { pixman_region32_init(&r_); }
    ~Region() { pixman_region32_fini(&r_); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    pixman_region32_t* get() { return &r_; }

private:
    pixman_region32_t r_;
};

// Whole pixels of the rectangle, rounded inwards when it covers and outwards when it is covered.
pixman_box32_t box(const Rect& r, bool inwards) {
    // A span from 10.4 to 20.6 becomes 11 to 20 inwards and 10 to 21 outwards.
    const auto lo = [&](double v) { return int(inwards ? std::ceil(v) : std::floor(v)); };
    const auto hi = [&](double v) { return int(inwards ? std::floor(v) : std::ceil(v)); };
    return pixman_box32_t{lo(r.x), lo(r.y), hi(r.x + r.width), hi(r.y + r.height)};
}

}  // namespace

void dropCoveredWindows(std::vector<X11TopLevel>& bottomToTop, const Rect& area) {
    Region covered;
    std::vector<bool> isCovered(bottomToTop.size(), false);
    for (std::size_t i = bottomToTop.size(); i-- > 0;) {
        const X11TopLevel& w = bottomToTop[i];
        const Rect visible = w.frameRect.intersection(area);
        // A window outside the area stays in the list and adds no cover.
        if (visible.isEmpty()) continue;
        pixman_box32_t outer = box(visible, false);
        if (pixman_region32_contains_rectangle(covered.get(), &outer) == PIXMAN_REGION_IN) {
            isCovered[i] = true;
            continue;
        }
        if (w.depth == 32 || !w.hiddenParts.empty()) continue;
        const pixman_box32_t inner = box(visible, true);
        // A strip from 10.2 to 10.8 rounds inwards to 11 and 10; its negative width must not reach
        // the unsigned cast.
        if (inner.x2 > inner.x1 && inner.y2 > inner.y1) {
            pixman_region32_union_rect(covered.get(), covered.get(), inner.x1, inner.y1, unsigned(inner.x2 - inner.x1),
                                       unsigned(inner.y2 - inner.y1));
        }
    }
    std::size_t kept = 0;
    for (std::size_t k = 0; k < bottomToTop.size(); ++k) {
        if (!isCovered[k]) bottomToTop[kept++] = bottomToTop[k];
    }
    bottomToTop.resize(kept);
}

}  // namespace qm::x11
