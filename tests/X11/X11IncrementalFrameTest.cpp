// A frame redrawn only where its composition changed must equal the frame drawn afresh, pixel for
// pixel: otherwise a window that moved away, or one taken out by a filter, would linger in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Compositor.h"
#include "Platform/X11/X11Composition.h"

namespace qm::x11 {
namespace {

// A window whose pixels are a pattern of its own, so every misplaced pixel shows.
struct TestLayer {
    // Seeds the pattern and also names the window in the composition, so a layer that keeps its
    // key counts as the same window from one scene to the next.
    std::uint32_t key;
    Rect frame;
    bool isOpaque;
    // Raising it gives other pixels through patterned() and reports a repaint through
    // composition(), so the pictures and the description change together.
    std::uint64_t version = 1;
};

// The pixels depend on nothing but the arguments, so a redrawn frame and a fresh one start from
// identical sources. The unsigned sums wrap around, and the mask keeps 24 bits of colour.
SharedImage patterned(std::uint32_t key, std::uint64_t version, int width, int height, bool isOpaque) {
    Image image = Image::make(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = (key * 0x9e3779b1u + std::uint32_t(version) * 0x85ebca6bu + std::uint32_t(x) * 31 +
                                       std::uint32_t(y) * 17) & 0xffffffu;
            // Opaque windows carry junk alpha, as X11 depth-24 pixmaps do; it must be ignored.
            const std::uint32_t alpha = isOpaque ? 0x00u : 0x80u;
            // Halving keeps the translucent colours premultiplied: no channel may exceed the alpha
            // of 0x80, and the largest, 0xff, becomes 0x7f.
            const auto half = [&](std::uint32_t c) { return isOpaque ? c : (c & 0xff) / 2; };
            image.setPixel(x, y, (alpha << 24) | (half(rgb >> 16) << 16) | (half((rgb >> 8) & 0xff) << 8) |
                                     half(rgb & 0xff));
        }
    }
    return std::make_shared<const Image>(std::move(image));
}

// One state read in two ways: composition() describes it for finding changes and sources()
// supplies the pixels for drawing. Both walk `layers` in the same order, so a description always
// fits its picture.
struct Scene {
    std::vector<TestLayer> layers;
    std::optional<Rect> cursor;
    // The part of the screen that is shown; width and height below are the size of the output
    // image, so the two together set the scale.
    Rect area{0, 0, 640, 360};
    int width = 640, height = 360;
    // Stands for changes that the layers do not show; a different number makes changedAreas()
    // answer that everything changed.
    std::uint64_t generation = 1;

    X11Composition composition() const {
        X11Composition c;
        for (const auto& l : layers) c.layers.push_back({l.key, l.frame, l.version, l.isOpaque});
        // Key 0 is used by no layer in these tests, and the version stays at 1, so a cursor can
        // change only by moving, appearing or vanishing.
        if (cursor) c.cursor = X11Composition::Layer{0, *cursor, 1, false};
        c.area = area;
        c.width = width;
        c.height = height;
        c.generation = generation;
        return c;
    }
    std::vector<CompositeSource> sources() const {
        std::vector<CompositeSource> s;
        for (const auto& l : layers) {
            // The image size is cut to whole pixels while the frame keeps its fraction: a frame
            // 10.25 high gets an image of 10 rows.
            s.push_back({patterned(l.key, l.version, int(l.frame.width), int(l.frame.height), l.isOpaque), l.frame,
                         l.isOpaque});
        }
        return s;
    }
};

// Drawn once and shared by both ways of drawing. Its 11 by 13 pixels match the cursor frames used
// in the tests, and key 99 lies outside the layers' keys.
const SharedImage& cursorImage() {
    static const SharedImage image = patterned(99, 1, 11, 13, false);
    return image;
}

// Makes the reference picture, which owes nothing to earlier frames. A hidden cursor still yields
// a source with an empty frame, but the null pointer at the end keeps it out of the drawing.
Image drawnAfresh(const Scene& scene, Color background, bool preserveAspect) {
    const CompositeSource cursor{cursorImage(), scene.cursor.value_or(Rect{}), false};
    return composite(scene.sources(), scene.area, scene.width, scene.height, background, preserveAspect,
                     scene.cursor ? &cursor : nullptr);
}

// Brings `image`, which shows `before`, up to `after` the way the capture stream does.
void redraw(Image& image, const Scene& before, const Scene& after, Color background, bool preserveAspect) {
    // No value means that everything may have changed and is passed on as a null pointer. An empty
    // list is different: it is a real answer that nothing changed.
    const auto changes = changedAreas(before.composition(), after.composition());
    const CompositeSource cursor{cursorImage(), after.cursor.value_or(Rect{}), false};
    // All sources go in, not just the changed ones, because a changed area may uncover or lie
    // beneath windows that stayed as they were.
    compositeInto(image, after.sources(), after.area, background, preserveAspect, after.cursor ? &cursor : nullptr,
                  changes ? &*changes : nullptr);
}

// The first differing pixel, or an empty text.
std::string firstDifference(const Image& a, const Image& b) {
    // Checked first, since the loops below read both images within the bounds of `a`.
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y)) +
                       " instead of " + std::to_string(b.pixel(x, y));
            }
        }
    }
    return {};
}

// One way of bringing a screen area to an output image; both random tests run under each of these.
struct Mapping {
    const char* name;
    Rect area;
    int width, height;
    bool preserveAspect;
    Color background;
};

// The odd factors put window edges between output pixels: 640 to 301 and 360 to 170 differ
// slightly in scale. The fitted case scales by 500 / 640 = 0.78125, so the picture is 281.25 rows
// high and the bars share the other 218.75.
const std::vector<Mapping> kMappings = {
    {"one to one, transparent", {0, 0, 640, 360}, 640, 360, false, Color::clear()},
    {"one to one, opaque background", {0, 0, 640, 360}, 640, 360, false, Color{0.2, 0.4, 0.6, 1}},
    {"scaled down by an odd factor", {0, 0, 640, 360}, 301, 170, false, Color::clear()},
    {"scaled up, part of the screen", {100.5, 50.25, 300, 150}, 640, 360, false, Color::black()},
    {"fitted with bars", {0, 0, 640, 360}, 500, 500, true, Color{1, 1, 1, 0.5}},
};

// Windows moved, resized, repainted, raised, hidden and shown at random; after each change the
// reused image must equal a fresh one. Two images take turns, as pooled frames do, so each is
// brought forward over two changes at once.
TEST(X11IncrementalFrameTest, RedrawingTheChangedAreasGivesTheFreshPicture) {
    for (const Mapping& m : kMappings) {
        // The fixed seed starts each mapping with the same sequence and lets a failing step be
        // repeated.
        std::mt19937 random(7);
        // Gives whole numbers only. The low bound of -40 used for positions lets windows hang over
        // the left and top edges.
        const auto coordinate = [&](int lo, int hi) { return double(std::uniform_int_distribution<int>(lo, hi)(random)); };
        Scene scene;
        scene.area = m.area;
        scene.width = m.width;
        scene.height = m.height;
        for (std::uint32_t k = 1; k <= 7; ++k) {
            // Keys 3 and 6 become translucent and the other five opaque. The braces fix the order
            // of the random draws: x, y, width, height.
            scene.layers.push_back({k, {coordinate(-40, 560), coordinate(-40, 300), coordinate(20, 200),
                                        coordinate(20, 160)},
                                    k % 3 != 0});
        }
        scene.cursor = Rect{200, 100, 11, 13};
        std::vector<Image> images(2);
        // shown[n] must name the scene that images[n] holds at the time, as the changes are worked
        // out from it. Both start out with the first scene.
        std::vector<Scene> shown(2, scene);
        for (auto& image : images) image = drawnAfresh(scene, m.background, m.preserveAspect);

        std::vector<TestLayer> hidden;
        for (int step = 0; step < 60; ++step) {
            auto& layers = scene.layers;
            // The list is never empty here: one window is hidden at step 4 of each round of six
            // and comes back at step 5, so it holds six or seven.
            const std::size_t i = std::uniform_int_distribution<std::size_t>(0, layers.size() - 1)(random);
            switch (step % 6) {
                case 0:
                    layers[i].frame.x = coordinate(-40, 560);
                    layers[i].frame.y = coordinate(-40, 300);
                    break;
                case 1:
                    layers[i].frame.width = coordinate(10, 220);
                    // A resized window gets a new picture too, so its whole surface differs and
                    // not only the strip that was added or removed.
                    ++layers[i].version;
                    break;
                case 2:
                    ++layers[i].version;
                    break;
                case 3:
                    // Moves layer i to the end of the list, on top, and keeps the order of the
                    // rest: with i = 1, {1, 2, 3} becomes {1, 3, 2}. For the last layer nothing
                    // changes.
                    std::rotate(layers.begin() + long(i), layers.begin() + long(i) + 1, layers.end());
                    break;
                case 4:
                    hidden.push_back(layers[i]);
                    layers.erase(layers.begin() + long(i));
                    break;
                case 5:
                    if (!hidden.empty()) {
                        // Goes in before an existing layer, so the window returns beneath at least
                        // one other and often not where it was taken out.
                        layers.insert(layers.begin() + long(i), hidden.back());
                        hidden.pop_back();
                    }
                    // The range reaches past the edges, so the cursor may be cut off, or at x =
                    // 640 lie wholly outside a 640 wide area.
                    scene.cursor = Rect{coordinate(-5, 640), coordinate(-5, 360), 11, 13};
                    break;
            }
            // At step 3 this is image 1, last drawn at step 1, so the changes must cover steps 2
            // and 3 together.
            Image& image = images[step % 2];
            redraw(image, shown[step % 2], scene, m.background, m.preserveAspect);
            // Follows the redraw, which needs the old scene to compare with.
            shown[step % 2] = scene;
            const std::string difference = firstDifference(image, drawnAfresh(scene, m.background, m.preserveAspect));
            // Stops at the first difference, because the faulty image would be carried into the
            // later steps.
            ASSERT_EQ(difference, "") << m.name << ", step " << step;
        }
    }
}

// What a frame tells of its change since the frame before must hold every pixel that differs: the
// views redraw only there, so a pixel left out would keep showing what was there before.
TEST(X11IncrementalFrameTest, TheChangedPixelsOfAFrameHoldEveryPixelThatDiffers) {
    for (const Mapping& m : kMappings) {
        std::mt19937 random(11);
        const auto coordinate = [&](int lo, int hi) { return double(std::uniform_int_distribution<int>(lo, hi)(random)); };
        Scene scene;
        scene.area = m.area;
        scene.width = m.width;
        scene.height = m.height;
        for (std::uint32_t k = 1; k <= 5; ++k) {
            scene.layers.push_back({k, {coordinate(-40, 560), coordinate(-40, 300), coordinate(20, 200),
                                        coordinate(20, 160)},
                                    k % 2 != 0});
        }
        scene.cursor = Rect{200, 100, 11, 13};
        Image before = drawnAfresh(scene, m.background, m.preserveAspect);
        for (int step = 0; step < 40; ++step) {
            // A full copy, taken before the change, since `layer` below refers into `scene`
            // itself.
            const Scene previous = scene;
            auto& layer = scene.layers[std::uniform_int_distribution<std::size_t>(0, scene.layers.size() - 1)(random)];
            switch (step % 4) {
                case 0:
                    // The extra half puts edges in the middle of output pixels even at one to one,
                    // where a blended border pixel must still count as changed.
                    layer.frame.x += coordinate(-30, 30) + 0.5;
                    layer.frame.y += coordinate(-30, 30);
                    break;
                case 1:
                    ++layer.version;
                    break;
                case 2:
                    layer.frame.width = coordinate(10, 220);
                    layer.frame.height = coordinate(10, 160) + 0.25;
                    ++layer.version;
                    break;
                case 3:
                    scene.cursor = Rect{coordinate(-5, 640), coordinate(-5, 360), 11, 13};
                    break;
            }
            const auto changes = changedAreas(previous.composition(), scene.composition());
            // None of the four changes restacks windows or alters the mapping, so an answer of
            // "everything" would be wrong here. The value is also read on the next line.
            ASSERT_TRUE(changes) << m.name << ", step " << step;
            // Turns areas of the screen into pixel rectangles of the output image, under the same
            // mapping that drew it.
            const auto pixels = destinationAreas(*changes, m.area, m.width, m.height, m.preserveAspect);
            Image after = drawnAfresh(scene, m.background, m.preserveAspect);
            for (int y = 0; y < after.height; ++y) {
                for (int x = 0; x < after.width; ++x) {
                    // Checks one direction only: a pixel that differs must be listed, while a
                    // listed pixel may well be unchanged.
                    if (after.pixel(x, y) == before.pixel(x, y)) continue;
                    const bool isHeld = std::any_of(pixels.begin(), pixels.end(), [&](const PixelRect& r) {
                        // The right and bottom edges are exclusive: x = 10 with width 5 holds 10
                        // to 14.
                        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                    });
                    ASSERT_TRUE(isHeld) << m.name << ", step " << step << ": " << x << "," << y << " changed";
                }
            }
            // Each rectangle must also be non-empty and lie inside the image, so that it can be
            // used without clipping.
            for (const PixelRect& r : pixels) {
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= m.width &&
                            r.y + r.height <= m.height)
                    << m.name << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
            }
            before = std::move(after);
        }
    }
}

TEST(X11IncrementalFrameTest, ChangedAreasNameWhatChangedOrEverything) {
    Scene before;
    before.layers = {{1, {0, 0, 100, 100}, true}, {2, {50, 50, 100, 100}, true}, {3, {300, 0, 50, 50}, false}};
    before.cursor = Rect{10, 10, 11, 13};
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::optional<std::vector<Rect>> expected;  // none: everything
    };
    // The lists are compared in order, with the old place before the new one. A move names both:
    // the window's old place at x = 0 must be filled with what lies behind, and the new one at x =
    // 20 drawn.
    const std::vector<Case> cases = {
        {"nothing", [](Scene&) {}, std::vector<Rect>{}},
        {"repainted", [](Scene& s) { ++s.layers[1].version; }, std::vector<Rect>{{50, 50, 100, 100}}},
        {"moved", [](Scene& s) { s.layers[0].frame.x = 20; },
         std::vector<Rect>{{0, 0, 100, 100}, {20, 0, 100, 100}}},
        {"gone", [](Scene& s) { s.layers.erase(s.layers.begin() + 2); }, std::vector<Rect>{{300, 0, 50, 50}}},
        {"new", [](Scene& s) { s.layers.push_back({4, {5, 5, 5, 5}, true}); }, std::vector<Rect>{{5, 5, 5, 5}}},
        {"a reused number elsewhere", [](Scene& s) { s.layers[2] = {3, {400, 200, 10, 10}, true, 9}; },
         std::vector<Rect>{{300, 0, 50, 50}, {400, 200, 10, 10}}},
        {"cursor moved", [](Scene& s) { s.cursor = Rect{40, 10, 11, 13}; },
         std::vector<Rect>{{10, 10, 11, 13}, {40, 10, 11, 13}}},
        {"cursor hidden", [](Scene& s) { s.cursor.reset(); }, std::vector<Rect>{{10, 10, 11, 13}}},
        {"restacked", [](Scene& s) { std::swap(s.layers[0], s.layers[1]); }, std::nullopt},
        {"new filter or configuration", [](Scene& s) { ++s.generation; }, std::nullopt},
        {"other area", [](Scene& s) { s.area.x = 1; }, std::nullopt},
        {"other size", [](Scene& s) { s.width = 320; }, std::nullopt},
    };
    for (const auto& k : cases) {
        // Each case changes its own copy, so none builds on another.
        Scene after = before;
        k.change(after);
        EXPECT_EQ(changedAreas(before.composition(), after.composition()), k.expected) << k.name;
    }
}

}  // namespace
}  // namespace qm::x11
