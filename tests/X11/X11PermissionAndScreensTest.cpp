#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "Platform/X11/X11ScreenCaptureService.h"
#include "Platform/X11/X11ScreenCapturePermission.h"
#include "Platform/X11/X11Screens.h"
#include "Runtime/CapturingLogSink.h"
#include "Runtime/ManualRunLoop.h"
#include "X11TestDesktop.h"

namespace qm::test {
namespace {

TEST(X11ScreenCapturePermissionTest, GrantedOnlyWithEveryExtensionOnAReachableDisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> serverArguments;
        bool granted;
    };
    const std::vector<Case> cases = {
        {"all extensions", {}, true},
        {"no Composite", {"-extension", "Composite"}, false},
        {"no DAMAGE", {"-extension", "DAMAGE"}, false},
        {"no MIT-SHM", {"-extension", "MIT-SHM"}, false},
        {"no RandR", {"-extension", "RANDR"}, false},
        // Without it a window's owner is only what a property any client may write says.
        {"no X-Resource", {"-extension", "X-Resource"}, false},
    };
    for (const auto& k : cases) {
        auto server = XvfbServer::start(k.serverArguments);
        ASSERT_TRUE(server) << k.name;
        // Used as the core uses it, through the probe interface.
        const X11ScreenCapturePermission permission(server->display());
        const ScreenCapturePermissionProbe& probe = permission;
        EXPECT_EQ(probe.preflight(), k.granted) << k.name;
        EXPECT_EQ(probe.request(), k.granted) << k.name;
    }
    EXPECT_FALSE(X11ScreenCapturePermission(":4093").preflight());
}

// Each missing extension is named: in the log once while it stays missing, however often the
// permission is checked, and in the error of a stream that cannot start without it.
TEST(X11ScreenCapturePermissionTest, AMissingExtensionIsNamedOnceInTheLogAndInTheStreamsError) {
    using namespace std::chrono_literals;
    const auto sink = std::make_shared<CapturingLogSink>();
    const auto previous = Logger::setSink(sink);
    {
        // A display with everything: whatever earlier checks found missing is missing no more.
        auto full = XvfbServer::start();
        ASSERT_TRUE(full);
        EXPECT_TRUE(X11ScreenCapturePermission(full->display()).preflight());
    }
    struct Case {
        const char* serverName;
        const char* logged;
    };
    for (const Case k : {Case{"X-Resource", "X-Resource 1.2"}, Case{"Composite", "Composite 0.2"},
                         Case{"DAMAGE", "DAMAGE"}}) {
        SCOPED_TRACE(k.serverName);
        sink->clear();
        auto server = XvfbServer::start({"-extension", k.serverName});
        ASSERT_TRUE(server);
        const X11ScreenCapturePermission permission(server->display());
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(permission.preflight());

        ManualRunLoop loop;
        X11ScreenCaptureService service(loop, server->display());
        auto display = std::make_shared<const CaptureDisplay>(CaptureDisplay{1, {0, 0, 1920, 1080}, 1920, 1080});
        StreamConfiguration configuration;
        configuration.width = 640;
        configuration.height = 360;
        auto stream = service.makeStream(ContentFilter::excludingWindows(display, {}), configuration, {});
        std::optional<Status> started;
        stream->startCapture([&](Status s) { started = s; });
        ASSERT_TRUE(loop.waitUntil([&] { return started.has_value(); }, 10s));
        ASSERT_FALSE(*started);
        EXPECT_NE(started->error().message.find(k.serverName), std::string::npos) << started->error().message;

        int lines = 0;
        for (const auto& m : sink->messages("Capture")) {
            if (m.find(std::string("lacks the ") + k.logged + " extension") != std::string::npos) ++lines;
        }
        EXPECT_EQ(lines, 1) << "log lines naming " << k.logged;
    }
    Logger::setSink(previous);
}

TEST(X11ScreensTest, MonitorsBecomeScreensInScreenSpaceWithTheWorkArea) {
    auto server = XvfbServer::start();
    ASSERT_TRUE(server);
    splitIntoTwoMonitors(server->display());
    // A panel of 30 points along the top, as a window manager would publish it.
    xcb_connection_t* c = xcb_connect(server->display().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    static constexpr char name[] = "_NET_WORKAREA";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr);
    // Left, top, width and height, with y downwards: 30 + 1050 reaches the full 1080.
    const std::uint32_t area[] = {0, 30, 1920, 1050};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 4, area);
    std::free(atom);
    // Waits for a reply, which proves that the server has handled the property change sent before
    // it; X11Screens then cannot read too early.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const X11Screens screens(server->display());
    const auto list = screens.screens();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].localizedName, "LEFT");
    EXPECT_EQ(list[0].frame, (ScreenRect{0, 0, 960, 1080}));
    EXPECT_EQ(list[0].visibleFrame, (ScreenRect{0, 0, 960, 1050}));
    // 600 high at the top of a 1080-high first screen: its bottom edge lies 480 up.
    EXPECT_EQ(list[1].localizedName, "RIGHT");
    EXPECT_EQ(list[1].frame, (ScreenRect{960, 480, 960, 600}));
    // The panel takes 30 off the top: 600 - 30 = 570. The bottom edge stays at 480, since y runs
    // upwards here.
    EXPECT_EQ(list[1].visibleFrame, (ScreenRect{960, 480, 960, 570}));
    EXPECT_EQ(list[0].maximumFramesPerSecond, 60);
    // Both numbers must be present before one is read below.
    ASSERT_TRUE(list[0].displayNumber && list[1].displayNumber);
    EXPECT_EQ(screens.displayPixelSize(*list[1].displayNumber), (Size{960, 600}));
    EXPECT_FALSE(screens.displayPixelSize(12345).has_value());
    xcb_disconnect(c);

    // The same object is asked again once its server is gone, and must answer with an empty list.
    server->kill();
    EXPECT_TRUE(screens.screens().empty());
}

}  // namespace
}  // namespace qm::test
