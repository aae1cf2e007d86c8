/*
 * Runs small stacks of windows through dropCoveredWindows() and compares the ids that remain,
 * still ordered bottom to top, with the expected ones.
 */
#include <gtest/gtest.h>

#include "Platform/X11/X11Occlusion.h"

namespace qm::x11 {
namespace {

// The default depth of 24 stands for an opaque window; depth 32 carries alpha and so covers
// nothing.
X11TopLevel window(xcb_window_t id, Rect frame, std::uint8_t depth = 24) {
    X11TopLevel w;
    w.frame = w.client = id;
    w.frameRect = frame;
    w.isViewable = true;
    w.depth = depth;
    return w;
}

TEST(X11OcclusionTest, OnlyWindowsWhollyUnderOpaqueOnesAreLeftOut) {
    const Rect area{0, 0, 1000, 1000};
    struct Case {
        const char* name;
        std::vector<X11TopLevel> bottomToTop;
        std::vector<xcb_window_t> kept;
    };
    // In "one pixel shows" the lower window ends at x = 101, one past its cover. With fractional
    // edges, a cover starting at 10.5 fully covers pixels from 11 on, so column 10 stays visible.
    const std::vector<Case> cases = {
        {"under one", {window(1, {10, 10, 50, 50}), window(2, {0, 0, 100, 100})}, {2}},
        {"under two together", {window(1, {10, 10, 80, 50}), window(2, {0, 0, 50, 100}), window(3, {50, 0, 50, 100})},
         {2, 3}},
        {"one pixel shows", {window(1, {10, 10, 91, 50}), window(2, {0, 0, 100, 100})}, {1, 2}},
        {"above is not below", {window(2, {0, 0, 100, 100}), window(1, {10, 10, 50, 50})}, {2, 1}},
        {"under a window with alpha", {window(1, {10, 10, 50, 50}), window(2, {0, 0, 100, 100}, 32)}, {1, 2}},
        {"the part off the area does not count",
         {window(1, {-50, 10, 100, 50}), window(2, {0, 0, 100, 100})}, {2}},
        {"fractional edges cover only whole pixels",
         {window(1, {10, 10, 50, 50}), window(2, {10.5, 10, 60, 60})}, {1, 2}},
    };
    for (const auto& k : cases) {
        // A copy, because dropCoveredWindows() edits the list in place.
        auto windows = k.bottomToTop;
        dropCoveredWindows(windows, area);
        std::vector<xcb_window_t> kept;
        for (const auto& w : windows) kept.push_back(w.frame);
        EXPECT_EQ(kept, k.kept) << k.name;
    }
}

}  // namespace
}  // namespace qm::x11
