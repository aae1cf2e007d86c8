#include <gtest/gtest.h>

#include "Platform/Qt/QtScreens.h"

namespace qm {
namespace {

// Screen space (y up) to Qt's whole pixels: each edge to its nearest pixel, halves up, so a size
// never depends on where the rectangle lies and two rectangles 4 apart stay 4 apart.
TEST(QtScreensTest, RectanglesKeepTheirSizesAndDistancesInWholePixels) {
    const double h0 = QtScreens::firstScreenHeight();
    struct Case {
        ScreenRect rect;
        int width, height;
    };
    const Case cases[] = {
        {{-0.5, 100, 100, 50}, 100, 50},     // a half on the left of zero
        {{1919.5, -993.5, 1766, 993}, 1766, 993},  // parked below and right, on halves
        {{77, 43.5, 1766, 993}, 1766, 993},
    };
    for (const auto& c : cases) {
        const QRect r = QtScreens::toQt(c.rect);
        EXPECT_EQ(r.width(), c.width) << c.rect.x;
        EXPECT_EQ(r.height(), c.height) << c.rect.y;
    }
    // A 292.5 high panel 4 above a window whose top lies 390 pixels down the first screen.
    const ScreenRect below{100, h0 - 560, 520, 170}, above{100, h0 - 560 + 174, 520, 292.5};
    EXPECT_EQ(QtScreens::toQt(below).y() - (QtScreens::toQt(above).y() + QtScreens::toQt(above).height()), 4);
    EXPECT_EQ(QtScreens::toQt(ScreenRect{0, 0, 10, 10}).y(), int(h0) - 10);
}

}  // namespace
}  // namespace qm
