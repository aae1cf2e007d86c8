/*
 * Checks the snapshots of displays, windows and applications that the capture service gives, both
 * on a bare X server and under a window manager. Windows are created by two client processes and
 * by the test itself, so that owners can be told apart. Each test arranges its windows, lets the
 * loop run until the desktop has settled, and only then asks through content(), which turns the
 * service's callback into a plain return value.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "Platform/CaptureAsync.h"
#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "TestWindows.h"
#include "X11TestDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

class X11ShareableContentTest : public ::testing::TestWithParam<WindowManager> {
protected:
    // The monitors are split before the service is made. A failed assertion here makes GoogleTest
    // skip the test body, so tests may rely on every member being set.
    void SetUp() override {
        std::string why;
        desktop = X11TestDesktop::start(GetParam(), why);
        ASSERT_TRUE(desktop) << why;
        splitIntoTwoMonitors(desktop->display());
        local = std::make_unique<LocalWindows>(desktop->display());
        alpha = WindowClient::start(desktop->display());
        beta = WindowClient::start(desktop->display());
        ASSERT_TRUE(alpha && beta);
        service = std::make_unique<X11ScreenCaptureService>(loop, desktop->display());
    }

    // Runs the loop until the callback has come or ten seconds have passed; after a timeout or an
    // error the result may be null.
    std::shared_ptr<const ShareableContent> content(bool excludingDesktop = false, bool onScreenOnly = false) {
        std::shared_ptr<const ShareableContent> result;
        bool done = false;
        service->getShareableContent(excludingDesktop, onScreenOnly,
                                     [&](std::shared_ptr<const ShareableContent> c, std::optional<Error> error) {
                                         EXPECT_FALSE(error) << error->message;
                                         result = std::move(c);
                                         done = true;
                                     });
        EXPECT_TRUE(loop.waitUntil([&] { return done; }, 10s));
        return result;
    }

    // The pointer belongs to the snapshot and is valid only as long as that is held.
    static const CaptureWindow* find(const ShareableContent& c, xcb_window_t id) {
        for (const auto& w : c.windows) {
            if (w->windowID == id) return w.get();
        }
        return nullptr;
    }
    // Positions count from the front. A missing window gives -1, which compares as further in
    // front than any other, so presence has to be checked separately.
    static std::ptrdiff_t indexOf(const ShareableContent& c, xcb_window_t id) {
        const auto it = std::find_if(c.windows.begin(), c.windows.end(), [&](const auto& w) { return w->windowID == id; });
        return it == c.windows.end() ? -1 : it - c.windows.begin();
    }

    // Members are destroyed in reverse order: the service goes first, then the clients and their
    // windows, then the desktop, and last the loop that the service was given.
    ManualRunLoop loop;
    std::unique_ptr<X11TestDesktop> desktop;
    std::unique_ptr<LocalWindows> local;
    std::unique_ptr<WindowClient> alpha, beta;
    std::unique_ptr<X11ScreenCaptureService> service;
};

TEST_P(X11ShareableContentTest, DisplaysAreTheMonitorsWithStableNumbers) {
    auto first = content();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->displays.size(), 2u);
    EXPECT_EQ(first->displays[0]->frame, (Rect{0, 0, 960, 1080}));
    EXPECT_EQ(first->displays[0]->width, 960);
    EXPECT_EQ(first->displays[0]->height, 1080);
    EXPECT_EQ(first->displays[1]->frame, (Rect{960, 0, 960, 600}));
    EXPECT_NE(first->displays[0]->displayID, first->displays[1]->displayID);
    // A second, separate snapshot must give each monitor the number it had in the first.
    auto second = content();
    ASSERT_EQ(second->displays.size(), 2u);
    EXPECT_EQ(second->displays[0]->displayID, first->displays[0]->displayID);
    EXPECT_EQ(second->displays[1]->displayID, first->displays[1]->displayID);
}

TEST_P(X11ShareableContentTest, WindowsCarryTitlesFramesLayersOwnersInStackingOrder) {
    const auto a1 = alpha->create({100, 100, 300, 200}, 0xff0000, "Alpha", "Alpha One");
    const auto a2 = alpha->create({1200, 100, 300, 200}, 0x00ff00, "Alpha", "\xc3\x9cn\xc3\xaf \xff");
    const auto b1 = beta->create({150, 400, 200, 150}, 0x0000ff, "Beta", "Caf\xe9", "legacy");
    const auto dock = beta->create({0, 1040, 960, 40}, 0x444444, "Beta", "Panel", "dock");
    const auto own = local->create({500, 500, 200, 200}, 0xff00ff, "Quillomere", "Own");
    // Mapping does not restack by itself; raising puts each on top in turn.
    const std::vector<std::pair<WindowMaker*, xcb_window_t>> order = {
        {alpha.get(), a2}, {beta.get(), b1}, {beta.get(), dock}, {local.get(), own}, {alpha.get(), a1}};
    // The last one raised ends on top, so the front to back order is this list reversed.
    for (const auto& [maker, w] : order) {
        maker->map(w);
        maker->raise(w);
    }
    // The condition never holds, so this simply runs the loop for the whole 300 ms.
    loop.waitUntil([] { return false; }, 300ms);  // the window manager settles

    auto c = content();
    ASSERT_TRUE(c);
    const CaptureWindow* w1 = find(*c, a1);
    const CaptureWindow* w2 = find(*c, a2);
    const CaptureWindow* wb = find(*c, b1);
    const CaptureWindow* wd = find(*c, dock);
    const CaptureWindow* wo = find(*c, own);
    ASSERT_TRUE(w1 && w2 && wb && wd && wo);

    EXPECT_EQ(w1->title, "Alpha One");
    EXPECT_EQ(w2->title, "\xc3\x9cn\xc3\xaf \xef\xbf\xbd");  // the stray byte became U+FFFD
    EXPECT_EQ(wb->title, "Caf\xc3\xa9");                     // Latin-1 WM_NAME as UTF-8

    // Asks the server where the client window really lies, as a window manager may have put it
    // elsewhere than requested.
    const Rect client = local->rootRect(a1);
    if (GetParam() == WindowManager::none) {
        EXPECT_EQ(w1->frame, (Rect{100, 100, 300, 200}));
    } else {
        // The frame holds the decorations around the client.
        EXPECT_EQ(client.width, 300);
        // An intersection equal to the client means that the frame encloses it completely.
        EXPECT_TRUE(w1->frame.intersection(client) == client);
        EXPECT_GT(w1->frame.height, client.height);
    }

    EXPECT_EQ(w1->windowLayer, 0);
    EXPECT_EQ(wb->windowLayer, 0);
    // A dock is kept apart from ordinary windows, which are on layer 0.
    EXPECT_NE(wd->windowLayer, 0);

    ASSERT_TRUE(w1->owningApplication && w2->owningApplication && wb->owningApplication && wo->owningApplication);
    EXPECT_EQ(w1->owningApplication->processID, alpha->pid());
    // Two windows of one process share one application, and the counts below make sure it is
    // listed just once.
    EXPECT_EQ(w1->owningApplication, w2->owningApplication);
    EXPECT_EQ(wb->owningApplication->processID, beta->pid());
    EXPECT_EQ(wo->owningApplication->processID, getpid());
    EXPECT_EQ(w1->owningApplication->bundleIdentifier, "Alpha");
    EXPECT_EQ(w1->owningApplication->applicationName, "Alpha");
    const auto pids = [&] {
        std::vector<std::int32_t> v;
        for (const auto& a : c->applications) v.push_back(a->processID);
        return v;
    }();
    EXPECT_EQ(std::count(pids.begin(), pids.end(), alpha->pid()), 1);
    EXPECT_EQ(std::count(pids.begin(), pids.end(), beta->pid()), 1);

    // Front to back: a1 was mapped last, then own, b1 and a2.
    EXPECT_LT(indexOf(*c, a1), indexOf(*c, own));
    EXPECT_LT(indexOf(*c, own), indexOf(*c, b1));
    EXPECT_LT(indexOf(*c, b1), indexOf(*c, a2));

    EXPECT_TRUE(w1->isOnScreen && w2->isOnScreen && wb->isOnScreen);

    beta->focus(b1);
    loop.waitUntil([] { return false; }, 200ms);
    auto focused = content();
    // Goes through every window, so a second active one fails as well as a missing mark on b1.
    for (const auto& w : focused->windows) EXPECT_EQ(w->isActive, w->windowID == b1) << w->windowID;

    // Restacking shows in the next snapshot.
    alpha->raise(a2);
    loop.waitUntil([] { return false; }, 200ms);
    auto restacked = content();
    EXPECT_LT(indexOf(*restacked, a2), indexOf(*restacked, a1));
}

TEST_P(X11ShareableContentTest, DesktopAndOffScreenWindowsFollowTheOptions) {
    const auto desk = alpha->create({0, 0, 1920, 1080}, 0x202020, "Desk", "Desktop", "desktop");
    const auto shown = alpha->create({100, 100, 200, 200}, 0xff0000, "Alpha", "Shown");
    alpha->map(desk);
    alpha->map(shown);
    // Only made without a window manager, which might otherwise move the window back into view;
    // the checks on it below are skipped when it stays XCB_NONE.
    xcb_window_t away = XCB_NONE;
    if (GetParam() == WindowManager::none) {
        away = alpha->create({3000, 3000, 200, 200}, 0x00ff00, "Alpha", "Away");
        alpha->map(away);
    }
    loop.waitUntil([] { return false; }, 200ms);

    auto all = content(false, false);
    EXPECT_TRUE(find(*all, desk));
    // The desktop window is listed by default, on a layer other than 0, and left out only when the
    // caller asks for that.
    EXPECT_NE(find(*all, desk)->windowLayer, 0);
    auto noDesktop = content(true, false);
    EXPECT_FALSE(find(*noDesktop, desk));
    EXPECT_TRUE(find(*noDesktop, shown));
    if (away != XCB_NONE) {
        ASSERT_TRUE(find(*all, away));
        EXPECT_FALSE(find(*all, away)->isOnScreen);
        // The temporary snapshot lives until the end of the statement, long enough for the pointer
        // found in it.
        EXPECT_FALSE(find(*content(false, true), away));
    }
}

TEST_P(X11ShareableContentTest, AVanishedServerIsAnErrorNotACrash) {
    // The service already exists at this point, so it meets a server that went away after set-up.
    desktop->server->kill();
    bool done = false;
    std::optional<Error> error;
    service->getShareableContent(false, false, [&](std::shared_ptr<const ShareableContent>, std::optional<Error> e) {
        error = e;
        done = true;
    });
    // The callback has to come even without a server; a caller left waiting would be as bad as a
    // crash.
    ASSERT_TRUE(loop.waitUntil([&] { return done; }, 10s));
    EXPECT_TRUE(error);
}

// Runs each test twice and puts the window manager's name into the test's name.
INSTANTIATE_TEST_SUITE_P(WindowManagers, X11ShareableContentTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
