/*
 * Runs composite over small images and compares single output pixels with the expected packed
 * colour. Placement cases sit in one table: a case gives sources with frames in capture space, the
 * source rectangle that is mapped onto the output, and probe points in output pixels. Further
 * tests cover blending, the cursor, degenerate sizes and the packing of a colour into a
 * premultiplied pixel.
 */
#include "Platform/Compositor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Alpha is the top byte, then red, green and blue. These colours are opaque, so premultiplying
// leaves them unchanged.
constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kBlack = 0xff000000;

SharedImage solid(std::uint32_t argb, int w = 4, int h = 4) {
    Image image = Image::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, argb);
    return std::make_shared<const Image>(std::move(image));
}

struct Probe {
    int x, y;
    std::uint32_t expected;
};

struct Case {
    std::string name;
    std::vector<CompositeSource> sources;
    Rect sourceRect;
    int width, height;
    bool preserveAspect;
    std::vector<Probe> probes;
};

TEST(CompositorTest, PlacesScalesAndClipsSources) {
    // Take the two-times case: 50 capture units fill 100 pixels, so a source at 10 to 20 covers
    // pixels 20 to 39, red at 21 and 38, black at 19 and 41. In the aspect case 100 by 50 fits a
    // 100 by 100 output at scale 1, leaving bars of 25 rows above and below; the green source
    // spans -10 to 10, so it shows only on rows 25 to 34.
    const std::vector<Case> cases = {
        {"one to one",
         {{solid(kRed), {10, 10, 20, 20}}},
         {0, 0, 100, 100},
         100,
         100,
         false,
         {{10, 10, kRed}, {29, 29, kRed}, {9, 10, kBlack}, {30, 29, kBlack}, {50, 50, kBlack}}},
        {"later sources cover earlier ones",
         {{solid(kRed), {0, 0, 60, 60}}, {solid(kBlue), {40, 40, 60, 60}}},
         {0, 0, 100, 100},
         100,
         100,
         false,
         {{20, 20, kRed}, {50, 50, kBlue}, {99, 99, kBlue}, {80, 10, kBlack}}},
        {"source rectangle is an offset window onto capture space",
         {{solid(kRed), {100, 100, 50, 50}}, {solid(kGreen), {0, 0, 50, 50}}},
         {100, 100, 100, 100},
         100,
         100,
         false,
         {{0, 0, kRed}, {49, 49, kRed}, {50, 50, kBlack}}},
        {"scaled up two times",
         {{solid(kRed), {10, 10, 10, 10}}},
         {0, 0, 50, 50},
         100,
         100,
         false,
         {{19, 30, kBlack}, {21, 21, kRed}, {38, 38, kRed}, {41, 30, kBlack}}},
        {"stretched when aspect is not kept",
         {{solid(kRed), {0, 0, 100, 50}}},
         {0, 0, 100, 50},
         100,
         100,
         false,
         {{50, 0, kRed}, {50, 99, kRed}}},
        {"fitted and centred when aspect is kept; nothing leaks into the bars",
         {{solid(kRed), {0, 0, 100, 50}}, {solid(kGreen), {-50, -10, 200, 20}}},
         {0, 0, 100, 50},
         100,
         100,
         true,
         {{50, 10, kBlack}, {50, 24, kBlack}, {50, 26, kGreen}, {0, 34, kGreen}, {50, 36, kRed}, {50, 60, kRed}, {50, 74, kRed}, {50, 76, kBlack},
          {50, 99, kBlack}}},
        {"a two-pixel pattern keeps its halves when scaled",
         {{[] {
               // The halves meet at pixel 50, and the probes stay well away from it, so they hold
               // whether or not scaling mixes the colours at the seam.
               Image image = Image::make(2, 1);
               image.setPixel(0, 0, kRed);
               image.setPixel(1, 0, kBlue);
               return std::make_shared<const Image>(std::move(image));
           }(),
           {0, 0, 100, 50}}},
         {0, 0, 100, 50},
         100,
         50,
         false,
         {{5, 25, kRed}, {20, 10, kRed}, {80, 10, kBlue}, {95, 45, kBlue}}},
        {"missing and empty sources are skipped",
         {{nullptr, {0, 0, 100, 100}}, {solid(kRed), {10, 10, 0, 30}}, {std::make_shared<const Image>(), {0, 0, 50, 50}}},
         {0, 0, 100, 100},
         100,
         100,
         false,
         {{10, 10, kBlack}, {25, 25, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image out = composite(c.sources, c.sourceRect, c.width, c.height, Color::black(), c.preserveAspect);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        for (const Probe& p : c.probes) EXPECT_EQ(out.pixel(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
    }
}

TEST(CompositorTest, TransparentBackgroundLeavesAlphaZeroAndBlendsPremultiplied) {
    const std::vector<CompositeSource> sources = {{solidImage(4, 4, Color{0, 0, 1, 0.5}), {0, 0, 50, 50}},
                                                  {solidImage(4, 4, Color{1, 0, 0, 0.5}), {25, 0, 50, 50}}};
    const Image out = composite(sources, {0, 0, 100, 100}, 100, 100, Color::clear(), false);
    EXPECT_EQ(out.pixel(90, 90), 0x00000000u);
    EXPECT_EQ(out.pixel(10, 10), 0x80000080u);
    // Blue ends at x 50 and red starts at 25, so only red covers this point; x 40 below lies in
    // both. There the lower layer keeps 127/255 of its 128: 63.75 gives blue 0x40, and 128 + 63.75
    // gives alpha 0xc0.
    EXPECT_EQ(out.pixel(60, 10), 0x80800000u);
    // Red at half over blue at half: alpha 0.75, red 0.5, blue 0.25.
    EXPECT_EQ(out.pixel(40, 10), 0xc0800040u);
}

TEST(CompositorTest, DrawsTheCursorOnTopWithTheSameMapping) {
    const std::vector<CompositeSource> sources = {{solid(kRed), {0, 0, 100, 100}}};
    const CompositeSource cursor{solid(kGreen), {60, 60, 10, 10}};
    // The source starts at 50 and is doubled, so the cursor at 60 to 70 lands on pixels 20 to 40:
    // 25 is inside, 18 and 42 just outside.
    const Image out = composite(sources, {50, 50, 50, 50}, 100, 100, Color::black(), false, &cursor);
    EXPECT_EQ(out.pixel(25, 25), kGreen);
    EXPECT_EQ(out.pixel(18, 18), kRed);
    EXPECT_EQ(out.pixel(42, 42), kRed);
}

TEST(CompositorTest, DegenerateSizesGiveEmptyOrBackgroundOnly) {
    const std::vector<CompositeSource> sources = {{solid(kRed), {0, 0, 100, 100}}};
    const Image none = composite(sources, {0, 0, 100, 100}, 0, 10, Color::black(), false);
    EXPECT_EQ(none.width, 0);
    EXPECT_TRUE(none.pixels.empty());
    // A source rectangle without width gives no scale to draw by, so the requested size comes back
    // filled with the background.
    const Image blank = composite(sources, {0, 0, 0, 100}, 8, 8, Color::white(), true);
    ASSERT_EQ(blank.width, 8);
    EXPECT_EQ(blank.pixel(4, 4), 0xffffffffu);
}

TEST(CompositorTest, PremultipliedPixelRoundsAndClamps) {
    EXPECT_EQ(premultipliedPixel(Color{1, 0.5, 0, 1}), 0xffff8000u);
    EXPECT_EQ(premultipliedPixel(Color{1, 1, 1, 0}), 0x00000000u);
    // Channels are clamped before alpha is applied: red 2 becomes 1, then 0.5, and 127.5 rounds up
    // to 0x80; green -1 becomes 0.
    EXPECT_EQ(premultipliedPixel(Color{2, -1, 1, 0.5}), 0x80800080u);
}

}  // namespace
}  // namespace qm
