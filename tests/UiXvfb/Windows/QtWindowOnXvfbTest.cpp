/*
 * Exercises QtManagedWindow, the window registry and the placement coordinator against a live X
 * server, where the effect of a call arrives only after events have gone back and forth. Tests
 * therefore pump Qt's events through waitUntil() with a time limit. Several checks ask the server
 * itself, over Qt's own xcb connection, for geometry, ancestors and properties, to compare what it
 * holds with what the Qt side reports. Server and Qt rectangles have y down, ScreenRect has y up.
 * The placement test runs once on the bare server and once under openbox, which the fixture starts
 * as a child process.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <functional>
#include <memory>
#include <xcb/xcb.h>

#include "Platform/Qt/QtApplicationActivator.h"
#include "Platform/Qt/QtManagedWindow.h"
#include "Platform/Qt/QtMouse.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/Qt/QtScreens.h"
#include "Platform/X11/X11Screens.h"
#include "Services/WindowRegistry.h"
#include "Windows/WindowConfigurationCoordinator.h"

namespace qm {
namespace {

// Tests the condition before the clock, so one that already holds succeeds whatever the limit. The
// 10 ms cap a batch of events so that the condition is looked at again soon.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The condition never holds, so this runs for the full time. Unlike a sleep it keeps handling
// events, which the window needs to follow the server.
void pump(int ms) { waitUntil([] { return false; }, ms); }

// The window's geometry as the X server has it, in root coordinates (y down).
QRect serverGeometry(std::uint32_t window) {
    // Available only when Qt runs on its xcb platform; on another platform, such as offscreen,
    // this is null.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // xcb replies are allocated with malloc and belong to the caller, hence free. With no error
    // pointer passed, a failed request shows only as a null reply.
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &free);
    // The position in the geometry reply is relative to the parent, which under a window manager
    // may be its frame. Translating the window's own corner (0, 0) gives root coordinates in both
    // cases.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &free);
    if (!g || !t) return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

// The window's outermost ancestor below the root (a window manager's frame, or the window itself).
QRect outerFrame(std::uint32_t window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_window_t current = window;
    // Climbs until the parent is the root. With a frame in between it goes window, frame, stop; on
    // a bare server it stops at the window itself. A window destroyed on the way gives a null
    // reply and an empty rectangle.
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr), &free);
        if (!tree) return {};
        if (tree->parent == tree->root) break;
        current = tree->parent;
    }
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, current), nullptr), &free);
    if (!g) return {};
    // X leaves the border out of width and height while x and y mark its outer corner, so the
    // border is added once for each side. A 100 wide window with a border of 2 takes up 104.
    const int border = g->border_width;
    return QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border);
}

bool hasProperty(std::uint32_t window, const char* name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    // The 0 asks the server to create the atom if it does not exist yet, so an unknown name still
    // leads to a plain "no such property" below.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr), &free);
    if (!atom) return false;
    // The first 0 reads without deleting the property. Only the reply's type is used, so it does
    // not matter if a longer value is cut off.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_ANY, 0, 16), nullptr), &free);
    return reply && reply->type != XCB_ATOM_NONE;
}

// Allows one unit on each value, since a centred window can have a half-pixel position that no
// real window can take.
bool near(const ScreenRect& a, const ScreenRect& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 1 &&
           std::abs(a.height - b.height) <= 1;
}

class QtWindowOnXvfbTest : public ::testing::Test {
  protected:
    QtWindowOnXvfbTest() {
        widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        widget.setWindowTitle(QStringLiteral("Quillomere Output"));
        widget.resize(1280, 780);
        window = std::make_shared<QtManagedWindow>(&widget, screens);
    }
    // Waits for the process to end, so that it is no longer managing windows on the shared server
    // when the next test starts.
    ~QtWindowOnXvfbTest() override {
        if (windowManager) {
            windowManager->kill();
            windowManager->waitForFinished(3000);
        }
    }
    void startWindowManager() {
        windowManager = std::make_unique<QProcess>();
        windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(windowManager->waitForStarted(3000)) << "openbox is missing";
        // waitForStarted() tells only that the process runs. The extra second gives it time to
        // take over the server before a window is shown.
        pump(1000);
    }
    // Read anew on each call, because the number changes when Qt recreates the native window.
    // There is no window handle before the widget is first shown.
    std::uint32_t xWindow() const { return static_cast<std::uint32_t>(widget.windowHandle()->winId()); }

    QtRunLoop loop;
    std::shared_ptr<QtScreens> screens = std::make_shared<QtScreens>(std::make_shared<X11Screens>());
    std::shared_ptr<WindowRegistry> registry =
        WindowRegistry::create(loop, std::make_shared<QtApplicationActivator>());
    QWidget widget;
    // Declared after the widget it wraps by pointer, so the fixture lets go of it while the widget
    // still exists.
    std::shared_ptr<QtManagedWindow> window;
    std::unique_ptr<QProcess> windowManager;
};

TEST_F(QtWindowOnXvfbTest, TheRegistryKeepsTheTrueWindowNumberThroughHidingShowingAndLevelChanges) {
    widget.show();
    ASSERT_TRUE(waitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, 5000));
    registry->registerWindow(window, ManagedWindowKind::output);
    pump(50);
    // After each step the same two numbers must agree with Qt's current window, whether the step
    // hides, shows, changes the level or replaces the X window.
    const std::function<void()> steps[] = {
        [&] { window->setLevel(WindowLevel::floating); },
        [&] { window->orderOut(); },
        [&] { window->makeKeyAndOrderFront(); },
        [&] { window->setLevel(WindowLevel::normal); },
        [&] {
            // What a careless caller does: recreates the X window under a new number.
            widget.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            // Changing a window flag hides the widget in Qt, so it has to be shown again.
            widget.show();
        },
        [&] { window->orderOut(); },
        [&] { window->orderFrontRegardless(); },
    };
    int step = 0;
    std::uint32_t before = 0;
    for (const auto& act : steps) {
        before = xWindow();
        act();
        // A step that hides the window never gets it exposed, so being invisible ends the wait
        // too.
        ASSERT_TRUE(waitUntil([&] { return widget.windowHandle()->isExposed() || !widget.isVisible(); }, 5000));
        pump(100);
        EXPECT_EQ(window->windowNumber(), xWindow()) << "step " << step;
        // The set must hold exactly the current number: a stale one left from before a recreation
        // fails as much as a missing one.
        EXPECT_EQ(registry->windowNumbers().get(), (std::set<std::uint32_t>{xWindow()})) << "step " << step;
        // Counted from 0, this is the step that sets the flag directly. Without a new number here,
        // the checks above would not have been put to the test by a replaced window.
        if (step == 4) {
            EXPECT_NE(xWindow(), before) << "the careless step recreates the X window";
        }
        ++step;
    }
}

TEST_F(QtWindowOnXvfbTest, ScreensCarryTheCaptureSidesDisplayNumbers) {
    const auto list = screens->screens();
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list.front().displayNumber.has_value()) << list.front().localizedName;
    // The tests need a server whose first screen has this size; the placement numbers further down
    // are worked out from it.
    EXPECT_EQ(list.front().frame, (ScreenRect{0, 0, 1920, 1080}));
}

struct RealPlacementCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool withWindowManager;
};

class QtWindowPlacementOnXvfbTest : public QtWindowOnXvfbTest,
                                    public ::testing::WithParamInterface<RealPlacementCase> {};

TEST_P(QtWindowPlacementOnXvfbTest, CentresAndDocksTheOutputWindowOnTheRealScreen) {
    if (GetParam().withWindowManager) startWindowManager();
    WindowConfigurationCoordinator::Platform platform;
    platform.loop = &loop;
    platform.screens = screens;
    platform.mouse = std::make_shared<QtMouse>();
    platform.isTerminating = [] { return false; };
    auto coordinator = WindowConfigurationCoordinator::create(ManagedWindowKind::output, registry, platform);
    WindowConfigurationInputs inputs;
    inputs.contentAspectRatio = Size{1920, 1080};
    inputs.outputPresentation = OutputWindowPresentation::centered;
    coordinator->update(inputs);
    // The inputs go in before the window is announced, and it is announced before it shows, so the
    // coordinator knows the wanted placement from the start.
    coordinator->windowWillAppear(window);
    widget.show();

    // 1920 by 1080 inset by 4 % on each side: 1766 by 993, centred.
    const ScreenRect centred{77, 43.5, 1766, 993};
    EXPECT_TRUE(waitUntil([&] { return near(window->frame(), centred); }, 5000))
        << window->frame().x << "," << window->frame().y << " " << window->frame().width << "x"
        << window->frame().height;
    EXPECT_TRUE(waitUntil([&] { return registry->hasWindow(ManagedWindowKind::output); }, 5000));

    inputs.outputPresentation = OutputWindowPresentation::docked;
    coordinator->update(inputs);
    // With or without a window manager that keeps windows partly on screen, the docked window
    // leaves every screen whole, its size kept.
    const ScreenRect docked{1920, -993, 1766, 993};
    EXPECT_TRUE(waitUntil([&] { return near(window->frame(), docked); }, 5000))
        << window->frame().x << "," << window->frame().y;
    // Asked separately, because Qt can report a new frame before the server has applied it.
    EXPECT_TRUE(waitUntil([&] { return serverGeometry(xWindow()) == QRect(1920, 1080, 1766, 993); }, 5000));
    const QRect outer = outerFrame(xWindow());
    EXPECT_EQ(outer.size(), QSize(1766, 993)) << "the window manager's frame is the window's own size";
    EXPECT_FALSE(outer.intersects(QRect(0, 0, 1920, 1080)))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    // Leaves time for a window manager to push the window back on screen, which a check right
    // after the move would miss.
    pump(300);
    EXPECT_EQ(serverGeometry(xWindow()), QRect(1920, 1080, 1766, 993)) << "it stays parked";
    // On the bare server nothing contests the position, so the first attempt must hold. Under
    // openbox the number of retries is left open.
    if (!GetParam().withWindowManager) {
        EXPECT_EQ(window->frameRetryCount(), 0);
    }

    // Centred again, it is a plain window once more, free of the parking hint.
    inputs.outputPresentation = OutputWindowPresentation::centered;
    coordinator->update(inputs);
    EXPECT_TRUE(waitUntil([&] { return near(window->frame(), centred); }, 5000))
        << window->frame().x << "," << window->frame().y;
    // Asked of the server only after the window is back in the centre; the mere presence of the
    // property would fail, whatever its value.
    EXPECT_FALSE(hasProperty(xWindow(), "_NET_WM_STRUT_PARTIAL"));
    EXPECT_TRUE(window->isVisible()) << "docked stays ordered in";
}

// The last argument names the runs after their case, so a failure shows whether a window manager
// was there.
INSTANTIATE_TEST_SUITE_P(Desktops, QtWindowPlacementOnXvfbTest,
                         ::testing::Values(RealPlacementCase{"bareServer", false},
                                           RealPlacementCase{"openbox", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm
