// The command menu opens on every right-click in each of the program's windows: the control window,
// the preview panel and the Output window, also while the menu is already open from the click before,
// and right after it closed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "AcceptanceDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The Capture Area pill, in control window coordinates: it shows the Output window.
constexpr int kPillX = 320;
constexpr int kPillY = 17;

class CommandMenuTest : public ::testing::TestWithParam<Manager> {
  protected:
    xcb_window_t windowTitled(const char* title) {
        return desktop->programWindowTitled(title);
    }
    // Where an open menu of the program is, in root coordinates.
    std::optional<DisplayProbe::Placement> openMenu() {
        for (const xcb_window_t w : desktop->probe().overrideRedirectWindowsOf(desktop->program()->pid()))
            if (auto place = desktop->probe().placement(w)) return place;
        return std::nullopt;
    }
    // From elsewhere first: a synchronous move to where the pointer already is never returns.
    bool click(xcb_window_t window, int x, int y, int button) {
        return desktop->xdotool({"mousemove", "--sync", "1", "1", "mousemove", "--window", std::to_string(window),
                                 "--sync", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
    }

    std::unique_ptr<AcceptanceDesktop> desktop;
};

TEST_P(CommandMenuTest, TenRightClicksInARowOnEachWindowEachOpenTheMenuWhereTheyAre) {
    std::string why;
    desktop = AcceptanceDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    ASSERT_TRUE(desktop->launch(why)) << why;
    ASSERT_TRUE(click(desktop->controlWindow(), kPillX, kPillY, 1));
    ASSERT_TRUE(waitFor(
        [&] {
            const auto place = desktop->probe().placement(desktop->outputWindow());
            return place && place->isViewable && place->x + place->width <= 1920 && place->y + place->height <= 1080;
        },
        5s))
        << "the Capture Area pill shows the Output window";
    std::this_thread::sleep_for(300ms);

    struct Target {
        const char* name;
        xcb_window_t window;
        // Two points far enough apart that the menu opened at one never covers the other.
        int ax, ay, bx, by;
    };
    const std::vector<Target> targets{
        {"control window", desktop->controlWindow(), 6, 6, 514, 160},
        {"preview panel", windowTitled("Quillomere Preview"), 30, 100, 480, 150},
        {"Output window", desktop->outputWindow(), 40, 40, 420, 40},
    };
    for (const Target& target : targets) {
        ASSERT_NE(target.window, 0u) << target.name;
        const auto frame = desktop->probe().placement(target.window);
        ASSERT_TRUE(frame) << target.name;
        int opened = 0;
        for (int i = 0; i < 10; ++i) {
            const int x = i % 2 ? target.bx : target.ax;
            const int y = i % 2 ? target.by : target.ay;
            ASSERT_TRUE(click(target.window, x, y, 3)) << target.name;
            // A menu opens at the point clicked: the one before, elsewhere, does not count.
            const bool here = waitFor(
                [&] {
                    const auto menu = openMenu();
                    return menu && std::abs(menu->x - (frame->x + x)) <= 2 && std::abs(menu->y - (frame->y + y)) <= 2;
                },
                2s);
            EXPECT_TRUE(here) << target.name << ": right-click " << i + 1 << " opens the menu where it was";
            opened += here;
        }
        EXPECT_EQ(opened, 10) << target.name;
        ASSERT_TRUE(desktop->xdotool({"key", "Escape"}));
        EXPECT_TRUE(waitFor([&] { return !openMenu(); }, 3s)) << target.name << ": Escape closes the menu";

        // And at once after the menu closed, at the same point each time.
        int reopened = 0;
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(click(target.window, target.ax, target.ay, 3)) << target.name;
            const bool open = waitFor(
                [&] {
                    const auto menu = openMenu();
                    return menu && std::abs(menu->x - (frame->x + target.ax)) <= 2;
                },
                2s);
            reopened += open;
            ASSERT_TRUE(desktop->xdotool({"key", "Escape"}));
            ASSERT_TRUE(waitFor([&] { return !openMenu(); }, 3s)) << target.name << ": Escape closes the menu";
        }
        EXPECT_EQ(reopened, 10) << target.name << ": right-clicks right after the menu closed";
    }
    EXPECT_TRUE(desktop->program()->isRunning());
}

INSTANTIATE_TEST_SUITE_P(, CommandMenuTest, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
