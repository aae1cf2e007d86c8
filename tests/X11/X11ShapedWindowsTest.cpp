// A shaped window's pixmap is a whole rectangle, and where it lies outside the window's shape its
// client never draws: the server filled it with a copy of what was on screen below, which may be a
// hidden window. That part is no picture of the window and never shows.
#include "Support/X11/SampleClient.h"
#include "X11StreamFixture.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kShown = 0x3366cc, kHidden = 0xd01070, kBelow = 0x20a0a0, kChurn = 0x33cc66, kChurnToo = 0x808020;

std::uint32_t at(const Image& image, const Rect& r, double dx, double dy) {
    return image.pixel(int(r.x + dx), int(r.y + dy));
}

using X11ShapedWindowsTest = X11StreamFixture;

TEST_P(X11ShapedWindowsTest, WhatLiesOutsideAShownWindowsShapeNeverShows) {
    struct Case {
        const char* name;
        bool beforeStart;  // shaped and mapped over the hidden window before the stream starts
    };
    for (const Case k : {Case{"shaped before the stream starts", true}, Case{"mapped shaped while sharing", false}}) {
        SCOPED_TRACE(k.name);
        auto hidden = client("Hidden", kHidden, "500x400+100+100");
        auto other = client("Other", kChurn, "200x150+1300+700");
        auto shaped = client("Shaped", kShown, "300x200+200+200");
        ASSERT_TRUE(hidden && other && shaped);
        const xcb_window_t s = shaped->windows().at(0);
        const std::string id = std::to_string(s);
        // A shown window under the shaped one's gap shows through it.
        const Rect first = local->rootRect(s);
        auto below = client("Below", kBelow,
                            "40x120+" + std::to_string(int(first.x) + 105) + "+" + std::to_string(int(first.y) + 40));
        ASSERT_TRUE(below);
        shaped->execute("raise " + id);
        // Two strips are all that is left of the window, with a gap between them and one beside.
        const auto shape = [&] { ASSERT_EQ(shaped->execute("shape " + id + " 0 0 100 200 150 50 80 100"), "ok"); };
        if (k.beforeStart) {
            shape();
            // Mapped anew, the server gives it a new pixmap with the hidden window's pixels in it.
            shaped->execute("unmap " + id);
            shaped->execute("map " + id);
        } else {
            shaped->execute("unmap " + id);
        }
        runFor(300ms);
        auto c = content();
        ASSERT_TRUE(c && !c->displays.empty());
        show(ContentFilter::excludingApplications(c->displays[0], {applicationOf(*c, hidden->pid())}, {}));
        if (!k.beforeStart) {
            shape();
            shaped->execute("map " + id);
        }
        runFor(300ms);
        const Rect r = local->rootRect(s), b = local->rootRect(below->windows().at(0));
        const double gapX = b.x + b.width / 2 - r.x, gapY = b.y + b.height / 2 - r.y;
        ASSERT_TRUE(gapX > 100 && gapX < 150 && gapY > 0 && gapY < 200) << "the window below is not under the gap";
        EXPECT_TRUE(frameWhere([&](const Image& f) { return at(f, r, 40, 100) == opaque(kShown); }, 5s));
        churnFrames(*other, 8, kChurn, kChurnToo);
        expectNoFrameShows({opaque(kHidden)}, k.name);
        // Outside the shape lies what is below the window: a shown one, and the hidden one cut out.
        EXPECT_TRUE(frameWhere([&](const Image& f) {
            return at(f, r, 40, 100) == opaque(kShown) && at(f, r, 190, 100) == opaque(kShown) &&
                   at(f, r, gapX, gapY) == opaque(kBelow) && at(f, r, 190, 20) == 0u && at(f, r, 270, 100) == 0u;
        }, 5s));
        // Whole again, it shows whole once it has been drawn there.
        ASSERT_EQ(shaped->execute("shape " + id + " 0 0 300 200"), "ok");
        EXPECT_TRUE(frameWhere([&](const Image& f) { return at(f, r, 250, 100) == opaque(kShown); }, 5s));
        churnFrames(*other, 4, kChurn, kChurnToo);
        expectNoFrameShows({opaque(kHidden)}, std::string(k.name) + ", whole again");
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11ShapedWindowsTest, ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
