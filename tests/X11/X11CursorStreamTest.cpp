// The pointer in the stream: with nothing else changing, moving the pointer or changing its shape
// over a shared window makes new frames that show it where it is now, as it looks now, and none
// without it.

#include <cstdlib>

#include <xcb/xcb.h>

#include "X11StreamFixture.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kTeal = 0x208080;

// How many pixels of the square around `p` differ from `rgb`.
int differingAround(const Image& image, Point p, std::uint32_t rgb, int radius = 12) {
    int count = 0;
    for (int y = int(p.y) - radius; y <= int(p.y) + radius; ++y)
        for (int x = int(p.x) - radius; x <= int(p.x) + radius; ++x)
            if (x >= 0 && y >= 0 && x < image.width && y < image.height && image.pixel(x, y) != opaque(rgb)) ++count;
    return count;
}

class X11CursorStreamTest : public X11StreamFixture {
protected:
    void SetUp() override {
        X11StreamFixture::SetUp();
        if (HasFatalFailure()) return;
        client = WindowClient::start(desktop->display());
        w = client->create({200, 200, 600, 400}, kTeal, "Still", "Still");
        client->map(w);
        client->raise(w);
        runFor(300ms);
        rect = local->rootRect(w);
    }
    void warp(Point p) {
        xcb_connection_t* c = local->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, std::int16_t(p.x), std::int16_t(p.y));
        // A round trip: the warp has reached the server.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::unique_ptr<WindowClient> client;
    xcb_window_t w = 0;
    Rect rect;
};

TEST_P(X11CursorStreamTest, MovingOnlyThePointerMovesItInTheFrames) {
    const Point first{rect.x + 100, rect.y + 100}, second{rect.x + 400, rect.y + 250};
    warp(first);
    auto c = content();
    ASSERT_TRUE(c && !c->displays.empty());
    StreamConfiguration configuration = fullDisplay();
    configuration.showsCursor = true;
    ASSERT_TRUE(start(ContentFilter::includingApplications(c->displays.front(), {applicationOf(*c, client->pid())}, {}),
                      configuration));
    const auto pointerAt = [&](Point p) {
        return [&, p](const Image& f) {
            const Point other = p == first ? second : first;
            return differingAround(f, p, kTeal) > 10 && differingAround(f, other, kTeal) == 0;
        };
    };
    ASSERT_TRUE(frameWhere(pointerAt(first), 5s)) << "the pointer is not drawn where it rests";
    runFor(1500ms);  // the pointer has rested for a while: the stream has nothing else to show
    for (int round = 0; round < 2; ++round) {
        warp(second);
        EXPECT_TRUE(frameWhere(pointerAt(second), 2s)) << "round " << round << ": the pointer did not move";
        runFor(1200ms);
        warp(first);
        EXPECT_TRUE(frameWhere(pointerAt(first), 2s)) << "round " << round << ": the pointer did not move back";
        runFor(1200ms);
    }
}

TEST_P(X11CursorStreamTest, AShapeChangeShowsTheNewShapeAndNoFrameLosesThePointer) {
    const Point at{rect.x + 300, rect.y + 200};
    warp(at);
    auto c = content();
    ASSERT_TRUE(c && !c->displays.empty());
    StreamConfiguration configuration = fullDisplay();
    configuration.showsCursor = true;
    ASSERT_TRUE(start(ContentFilter::includingApplications(c->displays.front(), {applicationOf(*c, client->pid())}, {}),
                      configuration));
    const auto pointerShown = [&](const Image& f) { return differingAround(f, at, kTeal) > 10; };
    const SharedImage before = frameWhere(pointerShown, 5s);
    ASSERT_TRUE(before) << "the pointer is not drawn where it rests";
    runFor(1500ms);  // resting: only the shape can change the picture now

    // A few shapes of the cursor font in turn on the still window (any client may set a window's cursor).
    xcb_connection_t* x = local->connection();
    const xcb_font_t font = xcb_generate_id(x);
    xcb_open_font(x, font, 6, "cursor");
    std::vector<xcb_cursor_t> cursors;
    for (const std::uint16_t glyph : {58, 34, 152}) {  // hand, crosshair, watch
        const xcb_cursor_t cursor = xcb_generate_id(x);
        xcb_create_glyph_cursor(x, cursor, font, font, glyph, std::uint16_t(glyph + 1), 0, 0, 0, 0xffff, 0xffff, 0xffff);
        cursors.push_back(cursor);
    }
    recorder->clear();
    std::size_t seen = 0;
    for (const xcb_cursor_t cursor : cursors) {
        const std::uint32_t value = cursor;
        xcb_change_window_attributes(x, w, XCB_CW_CURSOR, &value);
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        runFor(400ms);
        const auto frames = recorder->frames();
        EXPECT_GT(frames.size(), seen) << "a shape change made no frame";
        for (std::size_t i = seen; i < frames.size(); ++i) {
            if (frames[i].image()) {
                EXPECT_TRUE(pointerShown(*frames[i].image())) << "frame " << i << " lost the pointer";
            }
        }
        seen = frames.size();
    }
    const auto frames = recorder->frames();
    ASSERT_FALSE(frames.empty());
    const Image& after = *frames.back().image();
    int changed = 0;
    for (int dy = -12; dy <= 12; ++dy)
        for (int dx = -12; dx <= 12; ++dx)
            changed += after.pixel(int(at.x) + dx, int(at.y) + dy) != before->pixel(int(at.x) + dx, int(at.y) + dy);
    EXPECT_GT(changed, 10) << "the pointer kept its old shape";
    const std::uint32_t none = XCB_NONE;
    xcb_change_window_attributes(x, w, XCB_CW_CURSOR, &none);
    for (const xcb_cursor_t cursor : cursors) xcb_free_cursor(x, cursor);
    xcb_close_font(x, font);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11CursorStreamTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
