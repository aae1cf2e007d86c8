// A deck popover is transient towards the rest of the desktop: a press in another application or on
// the desktop, or the focus going to another application, closes it; presses inside it or on its own
// tile keep it.

#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>
#include <memory>
#include <thread>

#include "AcceptanceDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr char kPopoverTitle[] = "Quillomere Popover";
// The Sources tile: second of the first row, in control window coordinates.
constexpr int kSourcesTileX = 159;
constexpr int kSourcesTileY = 61;

class PopoverDismissalTest : public ::testing::TestWithParam<Manager> {
  protected:
    xcb_window_t popover() {
        return desktop->programWindowTitled(kPopoverTitle);
    }
    // Clicks at x, y of `window` (the root window when 0), moving there from elsewhere first: a
    // synchronous move to where the pointer already is never returns.
    bool clickAt(xcb_window_t window, int x, int y) {
        std::vector<std::string> arguments = {"mousemove", "--sync", "1", "1", "mousemove"};
        if (window) arguments.insert(arguments.end(), {"--window", std::to_string(window)});
        arguments.insert(arguments.end(), {"--sync", std::to_string(x), std::to_string(y), "click", "1"});
        return desktop->xdotool(arguments);
    }
    bool openSources() {
        if (popover()) return true;
        return clickAt(desktop->controlWindow(), kSourcesTileX, kSourcesTileY) &&
               waitFor([this] { return popover() != 0; }, 5s);
    }

    std::unique_ptr<AcceptanceDesktop> desktop;
};

TEST_P(PopoverDismissalTest, PressesAndFocusElsewhereCloseItPressesOnItOrItsTileKeepIt) {
    std::string why;
    desktop = AcceptanceDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    SampleClient::Options options;
    options.title = "Popover Other";
    options.color = 0x7BE01A;
    options.geometry = "300x200+60+60";
    SampleClient* other = desktop->addSample(options);
    ASSERT_TRUE(other);
    ASSERT_TRUE(desktop->launch(why)) << why;
    const xcb_window_t otherWindow = other->windows().front();

    struct Case {
        const char* what;
        std::function<bool()> act;
        bool closes;
    };
    const std::vector<Case> cases{
        {"a click inside the popover", [&] { return clickAt(popover(), 196, 300); }, false},
        {"a click on its own tile", [&] { return clickAt(desktop->controlWindow(), kSourcesTileX, kSourcesTileY); },
         false},
        {"a click into another application", [&] { return clickAt(otherWindow, 150, 100); }, true},
        {"a click on the desktop", [&] { return clickAt(0, 1880, 40); }, true},
        // The popover is clicked first so that the program has the focus to lose.
        {"the focus going to another application",
         [&] {
             return clickAt(popover(), 196, 300) &&
                    desktop->xdotool({"windowfocus", "--sync", std::to_string(otherWindow)});
         },
         true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(openSources()) << c.what << ": the Sources tile opens its popover; log:\n"
                                   << desktop->program()->log();
        ASSERT_TRUE(c.act()) << c.what;
        if (c.closes) {
            EXPECT_TRUE(waitFor([this] { return popover() == 0; }, 3s)) << c.what << " closes the popover";
        } else {
            std::this_thread::sleep_for(600ms);
            EXPECT_NE(popover(), 0u) << c.what << " keeps the popover";
        }
    }
    EXPECT_TRUE(desktop->program()->isRunning());
}

// The pixels of the popover's list, below its search field and caption: they change when the list is
// filtered, not when the field's caret blinks.
std::size_t differingListPixels(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return std::size_t(a.width) * std::size_t(a.height);
    std::size_t differing = 0;
    for (int y = 90; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) differing += a.at(x, y) != b.at(x, y);
    return differing;
}

TEST_P(PopoverDismissalTest, TheSourcesPopoverTakesTheKeyboardAndTypingFiltersAtOnce) {
    std::string why;
    desktop = AcceptanceDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    SampleClient::Options options;
    options.title = "Popover Other";
    options.color = 0x7BE01A;
    options.geometry = "300x200+60+60";
    ASSERT_TRUE(desktop->addSample(options));
    ASSERT_TRUE(desktop->launch(why)) << why;
    ASSERT_TRUE(openSources());
    const xcb_window_t window = popover();
    xcb_connection_t* c = desktop->probe().connection();
    const auto focus = [&] {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
        return reply ? reply->focus : xcb_window_t(0);
    };
    EXPECT_TRUE(waitFor([&] { return focus() == window; }, 3s)) << "the keyboard goes to the popover";
    std::this_thread::sleep_for(300ms);  // the list has painted
    const auto before = desktop->probe().readPixels(window);
    ASSERT_TRUE(before);
    // Typed with no window named: the keys go wherever the server has the focus.
    ASSERT_TRUE(desktop->xdotool({"type", "zq"}));
    std::optional<RgbImage> after;
    EXPECT_TRUE(waitFor(
        [&] {
            after = desktop->probe().readPixels(window);
            return after && differingListPixels(*before, *after) > 500;
        },
        3s))
        << "the list shows the search's result";
    if (after) desktop->saveImage(*after, "filtered");
}

INSTANTIATE_TEST_SUITE_P(, PopoverDismissalTest, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
