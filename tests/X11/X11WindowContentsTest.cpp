#include <gtest/gtest.h>

#include <xcb/composite.h>

#include "Platform/X11/X11WindowContents.h"
#include "TestWindows.h"
#include "X11TestDesktop.h"

namespace qm::x11 {
namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Many windows read at once grow the shared segment; its pages stay resident while it lives, so
// once the windows are gone a later stretch of small readings must give it back, while readings
// that still need it keep it.
TEST(X11WindowContentsTest, TheSegmentShrinksOnceReadingsNeedLessAndStaysWhileTheyNeedIt) {
    struct Case {
        const char* name;
        int readAtOnce;     // windows read in the first reading
        int readSteadily;   // windows read in each later reading
        std::size_t at_most;  // segment size after the later readings
        std::size_t at_least;
    };
    // Each window is 640x400: 0.98 MiB of pixels.
    const Case cases[] = {
        {"twelve windows, then one", 12, 1, 2 * kMiB, 1 * kMiB},
        {"twelve windows throughout", 12, 12, 64 * kMiB, 11 * kMiB},
        {"one window throughout", 1, 1, 2 * kMiB, 1 * kMiB},
    };
    std::string why;
    const auto desktop = test::X11TestDesktop::start(test::WindowManager::none, why);
    ASSERT_TRUE(desktop) << why;
    test::LocalWindows maker(desktop->display());
    std::vector<xcb_window_t> made;
    for (int i = 0; i < 12; ++i) {
        made.push_back(maker.create(Rect{double(40 * i), double(20 * i), 640, 400}, 0x336699, "Reader", "window"));
        maker.map(made.back());
    }
    const auto connection = desktop->openRedirected();
    ASSERT_TRUE(connection);
    std::vector<X11TopLevel> windows;
    for (const auto& w : readWindowTree(*connection).bottomToTop)
        if (std::find(made.begin(), made.end(), w.frame) != made.end()) windows.push_back(w);
    ASSERT_EQ(windows.size(), made.size());
    const Rect area{0, 0, 1920, 1080};

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        X11WindowContents contents(*connection);
        contents.track(windows);
        const std::vector<X11TopLevel> first(windows.begin(), windows.begin() + k.readAtOnce);
        for (const auto& picture : contents.pictures(first, area)) ASSERT_TRUE(picture.image);
        const std::vector<X11TopLevel> later(windows.begin(), windows.begin() + k.readSteadily);
        for (int i = 0; i < 2 * X11WindowContents::kReadsPerShrink; ++i) {
            // Drawn over whole, so each is read whole.
            for (const auto& w : later) {
                maker.paint(w.frame, i % 2 ? 0x336699 : 0x663399);
                contents.noteDamage(w.frame);
            }
            for (const auto& picture : contents.pictures(later, area)) ASSERT_TRUE(picture.image);
        }
        EXPECT_LE(contents.segmentBytes(), k.at_most);
        EXPECT_GE(contents.segmentBytes(), k.at_least);
    }
}

// A window drawn into at every reading is used where the server wrote it, not copied out: such
// a picture lies in the shared segment that the next reading writes over, so it must be read
// again whenever it is needed next, changed or not, while a still window keeps its own copy.
TEST(X11WindowContentsTest, AWindowChangingAtEveryReadingIsUsedAsReadAndReadAgainWhenNextNeeded) {
    std::string why;
    const auto desktop = test::X11TestDesktop::start(test::WindowManager::none, why);
    ASSERT_TRUE(desktop) << why;
    test::LocalWindows maker(desktop->display());
    const xcb_window_t changing = maker.create(Rect{0, 0, 320, 200}, 0x111111, "Reader", "changing");
    const xcb_window_t still = maker.create(Rect{400, 0, 320, 200}, 0x777777, "Reader", "still");
    maker.map(changing);
    maker.map(still);
    const auto connection = desktop->openRedirected();
    ASSERT_TRUE(connection);
    xcb_connection_t* c = connection->get();
    std::vector<X11TopLevel> windows;
    for (const auto& w : readWindowTree(*connection).bottomToTop)
        if (w.frame == changing || w.frame == still) windows.push_back(w);
    ASSERT_EQ(windows.size(), 2u);
    if (windows[0].frame != changing) std::swap(windows[0], windows[1]);
    const Rect area{0, 0, 1920, 1080};
    X11WindowContents contents(*connection);
    contents.track(windows);
    const auto colourOf = [](const WindowPicture& p) { return p.image ? p.image->pixel(100, 100) & 0xffffffu : 0u; };

    struct Step {
        const char* name;
        std::uint32_t paintChanging, paintStill;  // 0: left alone
        std::vector<std::size_t> read;            // indexes into windows
        bool changingIsAsRead;
    };
    const Step steps[] = {
        {"first reading of both", 0x202020, 0, {0, 1}, false},
        {"changed again: used as read", 0x303030, 0, {0, 1}, true},
        {"and again", 0x404040, 0, {0, 1}, true},
        // The still window alone is read into where the changing one's picture lay.
        {"only the still one changed, the changing one not read", 0, 0x888888, {1}, false},
        {"the changing one needed again, unchanged", 0, 0, {0, 1}, false},
        {"nothing changed", 0, 0, {0, 1}, false},
        {"changed once after a rest: kept", 0x505050, 0, {0, 1}, false},
    };
    std::uint32_t changingColour = 0x111111, stillColour = 0x777777;
    for (const Step& k : steps) {
        SCOPED_TRACE(k.name);
        if (k.paintChanging) maker.paint(changing, changingColour = k.paintChanging);
        if (k.paintStill) maker.paint(still, stillColour = k.paintStill);
        // The damage the paints raised, as the capture session hears it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == connection->extensions().damageFirstEvent + XCB_DAMAGE_NOTIFY)
                contents.noteDamage(reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable);
            std::free(e);
        }
        std::vector<X11TopLevel> read;
        for (const std::size_t i : k.read) read.push_back(windows[i]);
        const auto pictures = contents.pictures(read, area);
        for (std::size_t n = 0; n < read.size(); ++n) {
            ASSERT_TRUE(pictures[n].image);
            const bool isChanging = read[n].frame == changing;
            EXPECT_EQ(colourOf(pictures[n]), isChanging ? changingColour : stillColour) << (isChanging ? "changing" : "still");
            EXPECT_EQ(pictures[n].image->borrowedPixels != nullptr, isChanging && k.changingIsAsRead)
                << (isChanging ? "changing" : "still");
        }
    }
}

// A picture kept between readings is read again only where the window was drawn into, told by
// its damage in the window's own coordinates, inside any border; drawing over most of it reads
// it whole, in one request.
TEST(X11WindowContentsTest, OnlyWhatWasDrawnIsReadAgain) {
    std::string why;
    const auto desktop = test::X11TestDesktop::start(test::WindowManager::none, why);
    ASSERT_TRUE(desktop) << why;
    const auto connection = desktop->openRedirected();
    ASSERT_TRUE(connection);
    test::LocalWindows maker(desktop->display());
    xcb_connection_t* m = maker.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m)).data;
    constexpr std::uint32_t kBefore = 0x224466, kDrawn = 0xaa3300;
    const auto fill = [&](xcb_window_t w, xcb_rectangle_t r, std::uint32_t rgb) {
        const xcb_gcontext_t gc = xcb_generate_id(m);
        xcb_create_gc(m, gc, w, XCB_GC_FOREGROUND, &rgb);
        xcb_poly_fill_rectangle(m, w, gc, 1, &r);
        xcb_free_gc(m, gc);
        std::free(xcb_get_input_focus_reply(m, xcb_get_input_focus(m), nullptr));
    };

    struct Case {
        const char* name;
        std::uint16_t border;
        xcb_rectangle_t drawn;  // the window's own coordinates
        std::size_t bytesRead;
    };
    const Case cases[] = {
        {"a small part", 0, {30, 40, 20, 10}, 20 * 10 * 4},
        {"a small part, inside a border", 4, {30, 40, 20, 10}, 20 * 10 * 4},
        {"most of it", 4, {0, 0, 300, 190}, (320 + 8) * (200 + 8) * 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const xcb_window_t w = xcb_generate_id(m);
        const std::uint32_t values[] = {kBefore, 0};
        xcb_create_window(m, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 320, 200, k.border,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL,
                          values);
        xcb_map_window(m, w);
        std::free(xcb_get_input_focus_reply(m, xcb_get_input_focus(m), nullptr));
        std::vector<X11TopLevel> windows;
        for (const auto& t : readWindowTree(*connection).bottomToTop)
            if (t.frame == w) windows.push_back(t);
        ASSERT_EQ(windows.size(), 1u);
        X11WindowContents contents(*connection);
        contents.track(windows);
        ASSERT_TRUE(contents.pictures(windows, Rect{0, 0, 1920, 1080}).at(0).image);

        fill(w, k.drawn, kDrawn);
        contents.noteDamage(w);
        const auto picture = contents.pictures(windows, Rect{0, 0, 1920, 1080}).at(0);
        ASSERT_TRUE(picture.image);
        EXPECT_EQ(contents.lastBytesRead(), k.bytesRead);
        const int x = k.border + k.drawn.x, y = k.border + k.drawn.y;
        EXPECT_EQ(picture.image->pixel(x, y) & 0xffffffu, kDrawn);
        EXPECT_EQ(picture.image->pixel(x + k.drawn.width - 1, y + k.drawn.height - 1) & 0xffffffu, kDrawn);
        EXPECT_EQ(picture.image->pixel(x + k.drawn.width, y + k.drawn.height) & 0xffffffu, kBefore);
        EXPECT_EQ(picture.image->pixel(k.border + 310, k.border + 195) & 0xffffffu, kBefore);
        EXPECT_EQ(picture.image->pixel(0, 0) & 0xffffffu, k.border ? 0u : kBefore) << "the border";
        xcb_destroy_window(m, w);
    }
}

}  // namespace
}  // namespace qm::x11
