// Windows the filter hides stay out of every frame through what other processes, the window
// manager and this process do: numbers handed out again, clients that go while the window
// manager is slow, windows put inside shown ones, and this process's own windows.
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "Support/X11/SampleClient.h"
#include "X11StreamFixture.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Each role has a colour of its own, so a single pixel tells whose window it came from. A colour
// given to expectNoFrameShows must not be painted by a window that may show; kShown and kShownToo
// are both allowed colours, which lets repaints alternate between them.
constexpr std::uint32_t kShown = 0x3366cc, kShownToo = 0x33cc66, kHidden = 0xd01070, kWithheld = 0xe0a010,
                        kOwn = 0x10e0d0, kStranger = 0xa020f0;

// Offsets count from the rectangle's top left corner and are not clamped, so callers pick ones
// within the window: (250, 150) lies inside a 300x200 window.
Point inside(const Rect& r, double dx, double dy) { return Point{r.x + dx, r.y + dy}; }
// Root coordinates serve directly as image coordinates, which relies on the frame covering the
// whole display pixel for pixel.
std::uint32_t at(const Image& image, Point p) { return image.pixel(int(p.x), int(p.y)); }

class X11HiddenWindowsTest : public X11StreamFixture {
protected:
    CaptureDisplayRef display() {
        auto c = content();
        return c && !c->displays.empty() ? c->displays.front() : nullptr;
    }
    void churnFrames(SampleClient& shown, int rounds) { X11StreamFixture::churnFrames(shown, rounds, kShown, kShownToo); }
    static std::string id(xcb_window_t w) { return std::to_string(w); }
};

// An exception made by window number must not carry over in a way that disturbs the withheld
// window once the number belongs to another process. Both kinds of filter are tried, because they
// treat an unlisted process in opposite ways.
TEST_P(X11HiddenWindowsTest, AReusedExceptedNumberKeepsTheWithheldWindowsOut) {
    struct Case {
        const char* name;
        bool includes;  // the filter lists the applications it shows
    };
    for (const Case k : {Case{"excluding applications", false}, Case{"including applications", true}}) {
        SCOPED_TRACE(k.name);
        // W's first window is withheld, its second shown; E's only window is excepted by number.
        auto w = client("Withholder", kWithheld, "300x200+100+100", 2);
        auto e = client("Excepted", kShownToo, "200x150+900+500");
        ASSERT_TRUE(w && e);
        const auto ws = w->windows();
        ASSERT_EQ(ws.size(), 2u);
        // The withheld window spans x from 100 to 400, so moving the other one to 500 keeps them
        // apart and lets both be judged by their own pixels.
        w->execute("move " + id(ws[1]) + " 500 100");
        // The client was started with the withheld colour, so its second window needs another one
        // before kWithheld in a frame can count as a failure.
        w->execute("color " + id(ws[1]) + " " + SampleClient::hex(kShown));
        const xcb_window_t excepted = e->windows().at(0);
        runFor(200ms);
        auto c = content();
        ASSERT_TRUE(c && !c->displays.empty());
        const auto W = applicationOf(*c, w->pid()), E = applicationOf(*c, e->pid());
        // Both filters describe the same picture: W shows, and E shows only through its excepted
        // window.
        ContentFilter filter = k.includes ? ContentFilter::includingApplications(c->displays[0], {W}, {window(*c, excepted)})
                                          : ContentFilter::excludingApplications(c->displays[0], {E}, {window(*c, excepted)});
        // W itself is shown under either filter, so only this setting keeps its first window out.
        filter.setWithheldWindows({window(*c, ws[0])});
        show(filter);
        // The positions are read while E still lives; the probe point in its window is used again
        // after the window is gone.
        const Rect shownRect = local->rootRect(ws[1]), exceptedRect = local->rootRect(excepted);
        const Point shownPoint = inside(shownRect, 250, 150), exceptedPoint = inside(exceptedRect, 100, 75);
        ASSERT_TRUE(frameWhere([&](const Image& f) {
            return at(f, shownPoint) == opaque(kShown) && at(f, exceptedPoint) == opaque(kShownToo);
        }, 5s));

        // E goes; a stranger takes its number before any new filter comes.
        e->quit();
        // The geometry equals E's, so exceptedPoint falls inside the stranger's window too.
        auto stranger = client("Stranger", kStranger, "200x150+900+500");
        ASSERT_TRUE(stranger);
        // This is a precondition of the case: an X server can give a new client the number range
        // of one that left, and without that reuse nothing here would be tested.
        ASSERT_EQ(stranger->windows().at(0), excepted) << "the server did not hand the number out again";
        // Excluding applications shows a process no list names; including them does not.
        const std::uint32_t strangerShows = k.includes ? 0u : opaque(kStranger);
        EXPECT_TRUE(frameWhere([&](const Image& f) {
            return at(f, shownPoint) == opaque(kShown) && at(f, exceptedPoint) == strangerShows;
        }, 5s));
        // churnFrames would repaint @0, which is the withheld window here, so the shown one is
        // repainted by number. The last round, i = 7, leaves it in kShown.
        for (int i = 0; i < 8; ++i) {
            w->execute("color " + id(ws[1]) + " " + SampleClient::hex(i % 2 ? kShown : kShownToo));
            runFor(40ms);
        }
        std::set<std::uint32_t> forbidden = {opaque(kWithheld)};
        // Only the including filter hides the stranger; under the excluding one its colour is
        // expected in the frames.
        if (k.includes) forbidden.insert(opaque(kStranger));
        expectNoFrameShows(forbidden, k.name);
    }
}

TEST_P(X11HiddenWindowsTest, WindowsOfHiddenProcessesInsideAShownWindowAreCutOut) {
    struct Case {
        const char* name;
        bool includes;
    };
    for (const Case k : {Case{"excluding the hidden application", false}, Case{"including the shown one", true}}) {
        SCOPED_TRACE(k.name);
        auto shown = client("Shown", kShown, "400x300+100+100");
        auto hidden = client("Hidden", kHidden, "200x150+900+500");
        ASSERT_TRUE(shown && hidden);
        const xcb_window_t s = shown->windows().at(0);
        runFor(200ms);
        auto c = content();
        ASSERT_TRUE(c && !c->displays.empty());
        show(k.includes ? ContentFilter::includingApplications(c->displays[0], {applicationOf(*c, shown->pid())}, {})
                        : ContentFilter::excludingApplications(c->displays[0], {applicationOf(*c, hidden->pid())}, {}));
        const Rect sRect = local->rootRect(s);
        const auto shows = [&](const Image& f, double x, double y) { return at(f, inside(sRect, x, y)) == opaque(kShown); };
        // A hidden child leaves a hole with pixel value 0, not the parent's colour, so a cut
        // differs from a child that was merely ignored.
        const auto cut = [&](const Image& f, double x, double y) { return at(f, inside(sRect, x, y)) == 0u; };
        ASSERT_TRUE(frameWhere([&](const Image& f) { return shows(f, 80, 70) && shows(f, 350, 250); }, 5s));

        // A child made by the hidden process inside the shown window, then moved.
        const xcb_window_t child = hidden->make("child " + id(s) + " 100x80+30+30 " + SampleClient::hex(kHidden));
        ASSERT_NE(child, 0u);
        // The child covers x 30 to 130 and y 30 to 110 of its parent, so (80, 70) is cut while
        // (350, 250) stays visible.
        EXPECT_TRUE(frameWhere([&](const Image& f) { return cut(f, 80, 70) && shows(f, 350, 250); }, 5s));
        hidden->execute("move " + id(child) + " 250 150");
        // Now the child covers x 250 to 350 and y 150 to 230: the hole must follow it to (300,
        // 190), and the old place must fill again.
        EXPECT_TRUE(frameWhere([&](const Image& f) { return shows(f, 80, 70) && cut(f, 300, 190); }, 5s));
        // One of its menus put inside the shown window.
        const xcb_window_t popup = hidden->make("popup 120x60+900+100 " + SampleClient::hex(kHidden));
        ASSERT_NE(popup, 0u);
        hidden->execute("reparent " + id(popup) + " " + id(s) + " 20 200");
        // After the reparent the menu covers x 20 to 140 and y 200 to 260, which holds (60, 230).
        EXPECT_TRUE(frameWhere([&](const Image& f) { return cut(f, 60, 230) && shows(f, 80, 70); }, 5s));
        // One beyond the shown window's edge comes into view when the window grows.
        ASSERT_NE(hidden->make("child " + id(s) + " 60x40+450+50 " + SampleClient::hex(kHidden)), 0u);
        // At 400 wide the parent clips a child at x 450 completely. At 600 the child's span of 450
        // to 510 is exposed, so (470, 70) must be cut and the new area at (550, 250) shown.
        shown->execute("resize " + id(s) + " 600 300");
        EXPECT_TRUE(frameWhere([&](const Image& f) { return cut(f, 470, 70) && shows(f, 550, 250); }, 5s));
        churnFrames(*shown, 8);
        expectNoFrameShows({opaque(kHidden)}, k.name);
    }
}

// Unmapped and mapped again in quick turns, a shown window is read now and then between its unmap
// and the walk of its inside, through a pixmap that still holds the hidden window inside it.
TEST_P(X11HiddenWindowsTest, AShownWindowUnmappedAndMappedInTurnsKeepsAHiddenWindowInsideCutOut) {
    auto shown = client("Shown", kShown, "400x300+100+100");
    auto hidden = client("Hidden", kHidden, "200x150+900+500");
    ASSERT_TRUE(shown && hidden);
    const xcb_window_t s = shown->windows().at(0);
    runFor(200ms);
    auto c = content();
    ASSERT_TRUE(c && !c->displays.empty());
    // Only the shown window, at half size, so every frame of the run can be kept and looked at.
    StreamConfiguration configuration = fullDisplay();
    configuration.sourceRect = local->rootRect(s);
    configuration.width = 200;
    configuration.height = 150;
    ASSERT_TRUE(start(ContentFilter::excludingApplications(c->displays[0], {applicationOf(*c, hidden->pid())}, {}),
                      configuration));
    ASSERT_NE(hidden->make("child " + id(s) + " 100x80+30+30 " + SampleClient::hex(kHidden)), 0u);
    const auto cut = [](const Image& f) { return f.pixel(40, 35) == 0u && f.pixel(150, 120) == opaque(kShown); };
    ASSERT_TRUE(frameWhere(cut, 5s));
    const std::size_t before = recorder->count();
    std::mt19937 random(20261231);
    const auto between = [&](int low, int high) {
        return std::chrono::milliseconds(std::uniform_int_distribution<int>(low, high)(random));
    };
    // The race is lost in about one turn of three hundred without a window manager; a manager
    // slows each turn down.
    const int turns = GetParam() == WindowManager::none ? 600 : 200;
    for (int i = 0; i < turns; ++i) {
        shown->execute("unmap @0");
        runFor(between(0, 6));
        shown->execute("map @0");
        runFor(between(10, 30));
    }
    runFor(300ms);
    EXPECT_GT(recorder->count(), before + std::size_t(turns) / 4) << "the stream made few frames";
    expectNoFrameShows({opaque(kHidden)}, "unmapped and mapped in turns");
}

// A parent without background keeps the last pixels of a window inside it that went, until it
// draws there again.
TEST_P(X11HiddenWindowsTest, WhereAHiddenWindowInsideWentStaysHiddenUntilItsParentDrawsThere) {
    struct Case {
        const char* name;
        std::string how;  // what the hidden process does to its window
    };
    const Case cases[] = {{"destroyed", "destroy"}, {"unmapped", "unmap"}, {"moved away", "move"}};
    auto other = client("Other", kShownToo, "300x200+1200+100");
    auto hidden = client("Hidden", kHidden, "200x150+900+500");
    const auto parentMaker = WindowClient::start(desktop->display());
    ASSERT_TRUE(other && hidden && parentMaker);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const xcb_window_t parent = parentMaker->create({100, 100, 400, 300}, kShown, "Bare", "bare", "bare");
        parentMaker->map(parent);
        // Drawing is lost until a window manager has mapped it.
        runFor(200ms);
        parentMaker->fill(parent, kShown);
        auto c = content();
        ASSERT_TRUE(c && !c->displays.empty());
        show(ContentFilter::excludingApplications(c->displays[0], {applicationOf(*c, hidden->pid())}, {}));
        const Rect pRect = local->rootRect(parent);
        const auto inArea = [&](const Image& f, std::uint32_t argb) {
            return at(f, inside(pRect, 40, 40)) == argb && at(f, inside(pRect, 120, 100)) == argb;
        };
        const auto showsParent = [&](const Image& f) { return at(f, inside(pRect, 350, 250)) == opaque(kShown); };
        // New to the capture, it shows once it has painted since; it paints only when told.
        ASSERT_TRUE(loop.waitUntil([&] {
            parentMaker->fill(parent, kShown);
            return frameWhere(showsParent, 100ms) != nullptr;
        }, 5s));
        const xcb_window_t child = hidden->make("child " + id(parent) + " 100x80+30+30 " + SampleClient::hex(kHidden));
        ASSERT_NE(child, 0u);
        ASSERT_TRUE(frameWhere([&](const Image& f) { return inArea(f, 0u) && showsParent(f); }, 5s));

        hidden->execute(k.how == "move" ? "move " + id(child) + " 250 150" : k.how + " " + id(child));
        churnFrames(*other, 10);
        EXPECT_TRUE(frameWhere([&](const Image& f) { return inArea(f, 0u) && showsParent(f); }, 5s));
        expectNoFrameShows({opaque(kHidden)}, k.name);
        // Drawn over, the parent shows there again.
        parentMaker->fill(parent, kShown);
        EXPECT_TRUE(frameWhere([&](const Image& f) { return inArea(f, opaque(kShown)); }, 5s));
        expectNoFrameShows({opaque(kHidden)}, k.name);
        if (k.how != "destroy") hidden->execute("destroy " + id(child));
        parentMaker->destroy(parent);
    }
}

TEST_P(X11HiddenWindowsTest, WindowsOfThisProcessNeverShowWhateverTheFilterSays) {
    auto shown = client("Shown", kShown, "400x300+100+100");
    ASSERT_TRUE(shown);
    const xcb_window_t s = shown->windows().at(0);
    const auto d = display();
    ASSERT_TRUE(d);
    // A filter made before this process has any window: nothing names what comes next.
    show(ContentFilter::excludingWindows(d, {}));
    const Rect sRect = local->rootRect(s);
    ASSERT_TRUE(frameWhere([&](const Image& f) { return at(f, inside(sRect, 350, 250)) == opaque(kShown); }, 5s));

    // The window overlaps the shown one and is raised above it, so leaving it out cannot be
    // explained by its being covered.
    const xcb_window_t own = local->create({300, 200, 300, 200}, kOwn, "Quillomere", "Quillomere Output");
    local->map(own);
    local->raise(own);
    // And one inside the shown window.
    xcb_connection_t* x = local->connection();
    const xcb_window_t ownChild = xcb_generate_id(x);
    const std::uint32_t background[] = {kOwn};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, ownChild, s, 20, 20, 80, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, background);
    xcb_map_window(x, ownChild);
    // The server handles a connection's requests in order, so waiting for this reply ensures the
    // child has been created and mapped. The reply is allocated by xcb and must be freed.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    runFor(300ms);
    // Read only after the wait, since a window manager may have placed the window elsewhere than
    // asked.
    const Rect ownRect = local->rootRect(own);
    const Point ownPoint = inside(ownRect, 150, 100), childPoint = inside(sRect, 50, 40);
    // Behind the top-level window another window may rightly show, so that point must only differ
    // from kOwn. The child's point must be a hole, as with any cut-out child.
    const auto ownLeftOut = [&](const Image& f) { return at(f, ownPoint) != opaque(kOwn) && at(f, childPoint) == 0u; };
    EXPECT_TRUE(frameWhere(ownLeftOut, 5s));
    churnFrames(*shown, 5);
    expectNoFrameShows({opaque(kOwn)}, "a filter older than the windows");

    // A fresh listing is needed, because only now does this process have windows that a filter can
    // name.
    auto c = content();
    ASSERT_TRUE(c);
    const auto self = applicationOf(*c, getpid());
    struct Case {
        const char* name;
        ContentFilter filter;
    };
    // Each filter names this process or its window in a way that would let another process's
    // window show.
    const std::vector<Case> cases = {
        {"this process's window excepted", ContentFilter::excludingApplications(d, {}, {window(*c, own)})},
        {"this process included", ContentFilter::includingApplications(d, {self, applicationOf(*c, shown->pid())}, {})},
        {"this process's window included", ContentFilter::includingApplications(d, {}, {window(*c, own)})},
    };
    for (const auto& k : cases) {
        update(k.filter);
        EXPECT_TRUE(frameWhere(ownLeftOut, 5s)) << k.name;
        churnFrames(*shown, 5);
        expectNoFrameShows({opaque(kOwn)}, k.name);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11HiddenWindowsTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

// A client that goes leaves its last picture in the window manager's frame until the manager
// takes the frame away; a stopped manager stands for a slow one.
class X11SlowWindowManagerTest : public X11HiddenWindowsTest {};

// Each case makes a new hidden client, because the case ends it or its window; the shown client
// serves all of them.
TEST_P(X11SlowWindowManagerTest, AnExcludedClientsFrameStaysOutWhileTheManagerIsLate) {
    struct Case {
        const char* name;
        bool byApplication;
        bool quits;  // else it destroys its window
    };
    const std::vector<Case> cases = {{"excluded window, client quits", false, true},
                                     {"excluded window, window destroyed", false, false},
                                     {"excluded application, client quits", true, true},
                                     {"excluded application, window destroyed", true, false}};
    auto shown = client("Shown", kShown, "300x200+100+100");
    ASSERT_TRUE(shown);
    const xcb_window_t s = shown->windows().at(0);
    const pid_t manager = desktop->windowManager->pid();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto hidden = client("Hidden", kHidden, "300x200+600+300");
        ASSERT_TRUE(hidden);
        const xcb_window_t h = hidden->windows().at(0);
        runFor(200ms);
        auto c = content();
        ASSERT_TRUE(c && !c->displays.empty());
        show(k.byApplication ? ContentFilter::excludingApplications(c->displays[0], {applicationOf(*c, hidden->pid())}, {})
                             : ContentFilter::excludingWindows(c->displays[0], {window(*c, h)}));
        // Both points are taken before the window goes, as its rectangle cannot be asked for
        // afterwards.
        const Point sPoint = inside(local->rootRect(s), 150, 100), hPoint = inside(local->rootRect(h), 150, 100);
        ASSERT_TRUE(frameWhere([&](const Image& f) { return at(f, sPoint) == opaque(kShown) && at(f, hPoint) == 0u; },
                               5s));
        const std::size_t before = recorder->count();
        // From here until SIGCONT no ASSERT may return from the test, or the manager would stay
        // stopped.
        ASSERT_TRUE(stopWindowManager(manager, desktop->display()));
        if (k.quits) {
            // Quitting closes the client's connection and the server then destroys its windows;
            // the other branch removes the window while its process lives on.
            hidden->quit();
        } else {
            hidden->execute("destroy " + id(h));
        }
        // Meanwhile the screen changes in ways the manager takes no part in: a menu comes and moves.
        const xcb_window_t menu = shown->make("popup 80x40+50+700 " + SampleClient::hex(kShownToo));
        for (int i = 0; i < 10; ++i) {
            // The menu travels from x 50 to 230 at y 700, well below the hidden window's place, so
            // it never covers hPoint.
            shown->execute("move " + id(menu) + " " + std::to_string(50 + 20 * i) + " 700");
            churnFrames(*shown, 1);
        }
        shown->execute("destroy " + id(menu));
        kill(manager, SIGCONT);
        // Frames are also wanted while the resumed manager catches up and takes the old frame
        // away.
        churnFrames(*shown, 4);
        EXPECT_GT(recorder->count(), before + 5) << "the stream made no frames while the manager was stopped";
        expectNoFrameShows({opaque(kHidden)}, k.name);
    }
}

// Only a desktop with a manager will do, since the test dereferences desktop->windowManager
// without a check.
INSTANTIATE_TEST_SUITE_P(WindowManagers, X11SlowWindowManagerTest, ::testing::Values(WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
