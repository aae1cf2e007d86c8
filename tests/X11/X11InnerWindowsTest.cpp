// A hidden process's window inside a shown top-level is cut out of the top-level's picture even
// where the walk of the windows inside cannot see it: the top-level unmapped between the window
// list and the walk, windows nested deeper than the walk goes, more windows than it reads.
#include <gtest/gtest.h>

#include <functional>

#include <xcb/composite.h>

#include "Platform/X11/X11InnerWindows.h"
#include "Platform/X11/X11WindowContents.h"
#include "Platform/X11/X11WindowOwners.h"
#include "TestWindows.h"
#include "X11TestDesktop.h"

namespace qm::x11 {
namespace {

constexpr std::uint32_t kShown = 0x3366cc, kHidden = 0xd01070;
const Rect kTop{100, 100, 400, 300};

struct Case {
    const char* name;
    // Makes the windows of the shown process inside `top`; the one the hidden window goes in.
    std::function<xcb_window_t(test::LocalWindows&, xcb_window_t top)> build;
    bool unmapsBeforeWalk;
    // Whether the top-level's picture still shows away from the hidden window.
    bool showsTheRest;
};

xcb_window_t nested(test::LocalWindows& local, xcb_window_t top, int depth) {
    xcb_window_t parent = top;
    for (int i = 1; i <= depth; ++i) parent = local.child(parent, Rect{1, 1, 400.0 - 2 * i, 300.0 - 2 * i}, kShown);
    return parent;
}

TEST(X11InnerWindowsTest, AHiddenWindowInsideIsCutOutWhereverTheWalkCannotReachIt) {
    const Case cases[] = {
        {"the top-level unmapped after the list was read",
         [](test::LocalWindows& local, xcb_window_t top) { return nested(local, top, 1); }, true, true},
        {"nested deeper than the walk goes",
         [](test::LocalWindows& local, xcb_window_t top) { return nested(local, top, 20); }, false, true},
        {"past the count of windows read",
         [](test::LocalWindows& local, xcb_window_t top) {
             for (int i = 0; i < 4100; ++i) local.child(top, Rect{double(i % 50), 0, 1, 1}, kShown);
             return top;
         },
         false, false},
    };
    std::string why;
    const auto desktop = test::X11TestDesktop::start(test::WindowManager::none, why);
    ASSERT_TRUE(desktop) << why;
    test::LocalWindows local(desktop->display());
    const auto client = test::WindowClient::start(desktop->display());
    ASSERT_TRUE(client);
    const auto connection = desktop->openRedirected();
    ASSERT_TRUE(connection);
    auto display = std::make_shared<CaptureDisplay>();
    auto hiddenApp = std::make_shared<CaptureApplication>();
    hiddenApp->processID = client->pid();
    const ContentFilter filter = ContentFilter::excludingApplications(display, {hiddenApp}, {});
    const Rect area{0, 0, 1920, 1080};

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const xcb_window_t top = local.create(kTop, kShown, "Shown", "shown");
        local.map(top);
        const xcb_window_t parent = k.build(local, top);
        const xcb_window_t hidden = client->child(parent, Rect{5, 5, 80, 60}, kHidden);
        const Rect hiddenRect = local.rootRect(hidden);
        ASSERT_FALSE(hiddenRect.isEmpty());

        X11TopLevel window;
        const X11WindowTree tree = readWindowTree(*connection);
        for (const auto& w : tree.bottomToTop)
            if (w.frame == top) window = w;
        ASSERT_EQ(window.frame, top);
        X11WindowOwners owners(*connection, -1);
        X11InnerWindows inner(*connection);
        X11WindowContents contents(*connection);
        owners.update(tree);
        inner.track(tree.bottomToTop);
        contents.track(tree.bottomToTop);
        // The pixmap is named while the window is up; an unmap after it leaves what it held.
        ASSERT_TRUE(contents.pictures({window}, area).at(0).image);
        if (k.unmapsBeforeWalk) local.unmap(top);
        inner.refresh();
        window.hiddenParts = owners.hiddenParts(filter, window, inner.of(top));
        const auto& unread = inner.unreadParts(top);
        window.hiddenParts.insert(window.hiddenParts.end(), unread.begin(), unread.end());
        contents.noteDamage(top);
        const auto picture = contents.pictures({window}, area).at(0);
        ASSERT_TRUE(picture.image);
        const Image& image = *picture.image;
        const auto at = [&](double x, double y) { return image.pixel(int(x - kTop.x), int(y - kTop.y)); };
        for (const auto& [dx, dy] : {std::pair{1.0, 1.0}, {40.0, 30.0}, {79.0, 59.0}}) {
            EXPECT_EQ(at(hiddenRect.x + dx, hiddenRect.y + dy), 0u) << dx << "," << dy;
        }
        if (k.showsTheRest) {
            EXPECT_EQ(at(kTop.maxX() - 1, kTop.maxY() - 1), 0xff000000u | kShown);
        }
        local.destroy(top);
    }
}

}  // namespace
}  // namespace qm::x11
