/*
 * Checks the arithmetic that places the canvas and the round camera overlay in the output window
 * and in its smaller preview. The cases build on one another: the canvas is fitted into the view,
 * the diameter comes from the fitted rectangle, the centre from that diameter and the margins, and
 * the last step turns a placement into a square or rejects it. Expected values are worked out by
 * hand, and zero, negative, infinite and NaN inputs are covered along with ordinary ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Windows/OutputGeometry.h"

namespace qm {
namespace {

constexpr double kEps = 1e-9;
constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN fails every ordered comparison, so a clamp built on comparisons alone would not turn it into
// 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, kEps);
    EXPECT_NEAR(actual.y, expected.y, kEps);
    EXPECT_NEAR(actual.width, expected.width, kEps);
    EXPECT_NEAR(actual.height, expected.height, kEps);
}

TEST(OutputGeometryTest, CanvasRectangle) {
    struct Case {
        Size view, canvas;
        Rect expected;
    };
    // The smaller of the two side ratios sets the scale and the rest is split evenly. For the
    // first case min(1280 / 1920, 780 / 1080) = 2/3 gives a height of 720 and bands of (780 - 720)
    // / 2 = 30. A canvas side of zero or less gives the whole view.
    const std::vector<Case> cases{
        {{1280, 780}, {1920, 1080}, {0, 30, 1280, 720}},     // wider canvas: bands above and below
        {{1280, 720}, {1920, 1080}, {0, 0, 1280, 720}},      // same ratio
        {{1000, 1000}, {1000, 500}, {0, 250, 1000, 500}},
        {{1600, 600}, {1920, 1080}, {266.6666666666667, 0, 1066.6666666666667, 600}},  // bands left and right
        {{0, 780}, {1920, 1080}, {0, 0, 0, 780}},            // a zero side: the whole view
        {{1280, 780}, {0, 1080}, {0, 0, 1280, 780}},
        {{1280, 780}, {1920, -5}, {0, 0, 1280, 780}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.width << "x" << c.view.height);
        expectRect(canvasRect(c.view, c.canvas), c.expected);
    }
}

TEST(OutputGeometryTest, DiameterWithItsFloorAndHostileScales) {
    struct Case {
        double sizeScale;
        Rect canvas;
        double expected;
    };
    const Rect wide{0, 30, 1280, 720};
    const Rect small{0, 0, 800, 500};
    // The diameter is max(80, 0.12 * shorter canvas side) * scale, kept between 0 and the longer
    // view side passed as 1280. So 86.4 * 1.5 = 129.6, while a scale of 0.5 on the small canvas
    // gives 40, below the floor.
    const std::vector<Case> cases{
        {1.5, wide, 129.6},   // 0.12 * 720 = 86.4
        {1, small, 80},       // 0.12 * 500 = 60 is below the floor
        {0.5, small, 40},     // the floor applies before the scale
        {2, wide, 172.8},
        {-1, wide, 0},        // hostile values from a state file
        {0, wide, 0},
        {kNaN, wide, 0},
        {kInf, wide, 1280},   // clamped to the view's longer side
        {1e300, wide, 1280},
        {-kInf, wide, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.sizeScale);
        EXPECT_NEAR(cameraDiameter(c.sizeScale, c.canvas, 1280), c.expected, 1e-9);
    }
}

TEST(OutputGeometryTest, OverlayCentreForEveryPosition) {
    CameraOverlayConfiguration configuration;
    // Four different margins, so that one used for the wrong side changes the result.
    configuration.marginTop = 10;
    configuration.marginBottom = 20;
    configuration.marginLeft = 30;
    configuration.marginRight = 40;
    const Rect rect{100, 50, 1000, 500};  // maxX 1100, maxY 550, mid (600, 300)
    const double d = 100;                 // r = 50
    struct Case {
        CameraPosition position;
        Point expected;
    };
    // The centre sits one margin plus one radius inside the edge: left 100 + 30 + 50 = 180, right
    // 1100 - 40 - 50 = 1010, bottom 550 - 20 - 50 = 480. On a centred axis the margins have no
    // effect.
    const std::vector<Case> cases{
        {CameraPosition::topLeft, {180, 110}},     {CameraPosition::top, {600, 110}},
        {CameraPosition::topRight, {1010, 110}},   {CameraPosition::left, {180, 300}},
        {CameraPosition::center, {600, 300}},      {CameraPosition::right, {1010, 300}},
        {CameraPosition::bottomLeft, {180, 480}},  {CameraPosition::bottom, {600, 480}},
        {CameraPosition::bottomRight, {1010, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.position)));
        configuration.position = c.position;
        const Point p = cameraOverlayCenter(configuration, rect, d);
        EXPECT_NEAR(p.x, c.expected.x, kEps);
        EXPECT_NEAR(p.y, c.expected.y, kEps);
    }
    // Not clamped: large margins push it past the rectangle.
    configuration.position = CameraPosition::topLeft;
    configuration.marginLeft = 5000;
    EXPECT_NEAR(cameraOverlayCenter(configuration, rect, d).x, 5150, kEps);
}

TEST(OutputGeometryTest, OutputAndPreviewPlacements) {
    const CameraOverlayConfiguration defaults;  // 1.5, margins 50, bottom right
    struct Case {
        const char* name;
        CameraOverlayPlacement actual;
        CameraOverlayPlacement expected;
    };
    // In the window the canvas ends at y 750, so the centre is 1280 - 50 - 64.8 = 1165.2 by 750 -
    // 50 - 64.8 = 635.2. The preview scales the window's diameter instead of applying the floor at
    // its own size: 129.6 * 0.40625 = 52.65, not 80 * 1.5 = 120. Margins scale per axis, which
    // matters in the last case, where the factors are 0.40625 across and 0.375 down.
    const std::vector<Case> cases{
        {"output window", outputCameraOverlay({1280, 780}, {1920, 1080}, defaults), {{1165.2, 635.2}, 129.6, 1}},
        {"preview of a 1280x720 window",
         previewCameraOverlay({520, 292.5}, {1280, 720}, {1920, 1080}, defaults),
         {{473.3625, 245.8625}, 52.65, 0.40625}},
        // Scaled against the default reference: s = min(520 / 1280, 292.5 / 780) = 0.375.
        {"preview of the default reference",
         previewCameraOverlay({520, 292.5}, {1280, 780}, {1920, 1080}, defaults),
         {{520 - 24.3 - 50 * 0.40625, 292.5 - 24.3 - 50 * 0.375}, 48.6, 0.375}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.actual.center.x, c.expected.center.x, 1e-9);
        EXPECT_NEAR(c.actual.center.y, c.expected.center.y, 1e-9);
        EXPECT_NEAR(c.actual.diameter, c.expected.diameter, 1e-9);
        EXPECT_NEAR(c.actual.shadowScale, c.expected.shadowScale, 1e-12);
    }
}

TEST(OutputGeometryTest, OnlyASquareThatCanBeSeenReachesTheWidgets) {
    const Size view{1280, 780};
    struct Case {
        const char* name;
        CameraOverlayPlacement placement;
        bool visible;
    };
    // A square counts as visible when part of it overlaps the view: centre 1280 with diameter 100
    // starts at x 1230, centre 1400 starts at 1350, past the right edge.
    const std::vector<Case> cases{
        {"inside", {{1165.2, 635.2}, 129.6, 1}, true},
        {"half over the edge", {{1280, 390}, 100, 1}, true},
        {"beyond the right edge", {{1400, 390}, 100, 1}, false},
        {"huge margins", {{-1e300, 390}, 100, 1}, false},
        {"not finite", {{kNaN, 390}, 100, 1}, false},
        {"infinite", {{kInf, 390}, 100, 1}, false},
        {"no diameter", {{640, 390}, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleOverlaySquare(c.placement, view).has_value(), c.visible);
    }
    // The square's origin is the centre less the radius: 1165.2 - 64.8 = 1100.4 and 635.2 - 64.8 =
    // 570.4.
    const auto square = visibleOverlaySquare({{1165.2, 635.2}, 129.6, 1}, view);
    ASSERT_TRUE(square);
    expectRect(*square, Rect{1100.4, 570.4, 129.6, 129.6});
}

}  // namespace
}  // namespace qm
