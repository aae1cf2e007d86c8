// A parked Output window stays parked, on no screen, and keeps its fitted size whatever another
// client does to it; when the screens' usable area changes, the control window stays whole on it.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "AcceptanceDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Moves and resizes the Output window as another X client would, or shrinks the usable screen with
// a dock, then polls the server until the windows are back where they belong. Every position check
// goes through the outermost window, so a window manager's frame counts as part of the window. The
// fixture launches the program, waits until it is parked and records its size, and the
// parameterized test compares against that record. The dock test stands apart from the fixture
// because it needs a window manager in every run.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The outermost window below the root holding `window`: a window manager's frame, or the window.
std::optional<Box> outerBox(DisplayProbe& probe, xcb_window_t window) {
    // Climbs parent by parent until the parent is the root. Geometry is relative to the parent, so
    // only there are x and y screen coordinates. A window that vanishes on the way yields no reply
    // and so an empty result.
    xcb_connection_t* c = probe.connection();
    xcb_window_t current = window;
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr), &std::free);
        if (!tree) return std::nullopt;
        if (tree->parent == tree->root) break;
        current = tree->parent;
    }
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, current), nullptr), &std::free);
    if (!g) return std::nullopt;
    // X reports the size without the border but the position of the border's outer corner, so both
    // borders are added: width 800 with border 1 gives 802.
    return Box{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
}

// Edges that only touch do not overlap: a box at x = 1920, or one 800 wide at x = -800, is off a
// 1920-wide screen.
bool overlaps(const Box& b, int screenWidth, int screenHeight) {
    return b.x < screenWidth && b.y < screenHeight && b.x + b.width > 0 && b.y + b.height > 0;
}

std::string describe(const std::optional<Box>& b) {
    if (!b) return "gone";
    return std::to_string(b->x) + "," + std::to_string(b->y) + " " + std::to_string(b->width) + "x" +
           std::to_string(b->height);
}

class OutputParkingAcceptance : public ::testing::TestWithParam<Manager> {
protected:
    // A fatal failure here keeps the test body from running, so the bodies use `desktop` and
    // `output` unchecked.
    void SetUp() override {
        std::string why;
        desktop = AcceptanceDesktop::start(GetParam(), why);
        ASSERT_TRUE(desktop) << why;
        ASSERT_TRUE(desktop->launch(why)) << why;
        output = desktop->outputWindow();
        ASSERT_TRUE(waitFor([&] { return parked(1920, 1080); }, 5s)) << "not parked at launch: " << describe(box());
        const auto place = desktop->probe().placement(output);
        ASSERT_TRUE(place);
        // Taken only once the window is parked, and through the same probe call that later checks
        // compare with.
        fitted = {place->width, place->height};
    }

    std::optional<Box> box() { return outerBox(desktop->probe(), output); }
    bool parked(int screenWidth, int screenHeight) {
        const auto b = box();
        // A window that cannot be read counts as not parked, so a wait cannot succeed because the
        // window is gone.
        return b && !overlaps(*b, screenWidth, screenHeight);
    }

    std::unique_ptr<AcceptanceDesktop> desktop;
    xcb_window_t output = 0;
    std::pair<int, int> fitted;
};

TEST_P(OutputParkingAcceptance, MovedOrResizedByAnotherClientItIsParkedAndFittedAgain) {
    const std::string id = std::to_string(output);
    ASSERT_TRUE(desktop->xdotool({"windowmove", id, "100", "100"}));
    EXPECT_TRUE(waitFor([&] { return parked(1920, 1080); }, 2s)) << "still on the screen: " << describe(box());

    ASSERT_TRUE(desktop->xdotool({"windowsize", id, "800", "600"}));
    // Size and position must hold in the same poll; either alone is not enough.
    const auto fittedAndParked = [&] {
        const auto place = desktop->probe().placement(output);
        return place && place->width == fitted.first && place->height == fitted.second && parked(1920, 1080);
    };
    EXPECT_TRUE(waitFor(fittedAndParked, 2s)) << "not fitted again: " << describe(box()) << ", fitted is "
                                              << fitted.first << "x" << fitted.second;
    // It stays so: nothing undoes it again.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(fittedAndParked()) << describe(box());
}

// The screens' usable area changes under the windows: a panel along the bottom takes half the screen.
// The control window moves up to lie whole on what is left and the Output window stays parked.
TEST(OutputParkingOnChangingScreens, WhenThePanelsChangeTheControlWindowStaysWholeAndTheOutputWindowParked) {
    std::string why;
    auto desktop = AcceptanceDesktop::start(Manager::openbox, why);  // work areas come from a window manager
    ASSERT_TRUE(desktop) << why;
    ASSERT_TRUE(desktop->launch(why)) << why;
    const auto control = [&] { return outerBox(desktop->probe(), desktop->controlWindow()); };
    // The window must first reach below y = 540, or the later check would pass without any move.
    ASSERT_TRUE(control() && control()->y + control()->height > 540) << describe(control());

    // A dock of another client reserving the bottom 540 pixels.
    xcb_connection_t* c = desktop->probe().connection();
    // The 0 lets the server create a name that does not exist yet.
    const auto atom = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_window_t dock = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, dock, desktop->probe().root(), 0, 540, 1920, 540, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dockType = atom("_NET_WM_WINDOW_TYPE_DOCK");
    // Type and strut are set before the map, so they are already there when the window manager
    // first handles the dock.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dockType);
    // Entry 3 reserves 540 pixels at the bottom; the last two give the span of that edge, x 0 to
    // 1919 inclusive.
    const std::uint32_t strut[12] = {0, 0, 0, 540, 0, 0, 0, 0, 0, 0, 0, 1919};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dock, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                        strut);
    xcb_map_window(c, dock);
    xcb_flush(c);

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    const auto controlWhole = [&] {
        const auto b = control();
        // The limit is the top of the dock, 1080 - 540 = 540; a frame ending exactly there still
        // fits.
        return b && b->x >= 0 && b->y >= 0 && b->x + b->width <= 1920 && b->y + b->height <= 540;
    };
    while (!controlWhole() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    // Not fatal, so the Output window is still checked and the dock still destroyed after a
    // failure.
    EXPECT_TRUE(controlWhole()) << "the control window is at " << describe(control());
    std::this_thread::sleep_for(300ms);
    const auto output = outerBox(desktop->probe(), desktop->outputWindow());
    // Measured against the full screen, not the reduced area: lying beneath the dock would still
    // count as being on the screen.
    EXPECT_TRUE(output && !overlaps(*output, 1920, 1080)) << "the Output window is at " << describe(output);
    xcb_destroy_window(c, dock);
    xcb_flush(c);
}

INSTANTIATE_TEST_SUITE_P(, OutputParkingAcceptance, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
