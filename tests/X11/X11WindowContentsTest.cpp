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
    auto opened = X11Connection::open(desktop->display());
    ASSERT_TRUE(opened);
    const auto connection = std::move(opened).value();
    xcb_connection_t* c = connection->get();
    ASSERT_TRUE(succeeded(
        c, xcb_composite_redirect_subwindows_checked(c, connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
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
            for (const auto& w : later) contents.noteDamage(w.frame);
            for (const auto& picture : contents.pictures(later, area)) ASSERT_TRUE(picture.image);
        }
        EXPECT_LE(contents.segmentBytes(), k.at_most);
        EXPECT_GE(contents.segmentBytes(), k.at_least);
    }
}

}  // namespace
}  // namespace qm::x11
