// The deck's Quit tile through the real program: the alert's Cancel keeps it, its Quit ends it.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <thread>

#include "AcceptanceDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr char kAlertTitle[] = "Quit Quillomere?";

// The program's alert window once it shows; 0 when none came within the time.
xcb_window_t waitForAlert(AcceptanceDesktop& desktop, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        for (const xcb_window_t w : desktop.probe().windowsTitled(kAlertTitle))
            if (desktop.probe().processID(w) == std::uint32_t(desktop.program()->pid())) return w;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

bool alertIsGone(AcceptanceDesktop& desktop, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!desktop.probe().windowsTitled(kAlertTitle).empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class ControlDeckQuitTest : public ::testing::TestWithParam<Manager> {};

TEST_P(ControlDeckQuitTest, QuitAlertCancelKeepsTheProgramAndQuitEndsIt) {
    std::string why;
    auto desktop = AcceptanceDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    ASSERT_TRUE(desktop->launch(why)) << why;
    const std::string control = std::to_string(desktop->controlWindow());

    // The Quit tile is the last of the second row.
    const auto openAlert = [&] {
        // From elsewhere first: a synchronous move to where the pointer already is never returns.
        EXPECT_TRUE(desktop->xdotool(
            {"mousemove", "--sync", "0", "0", "mousemove", "--window", control, "--sync", "462", "137", "click", "1"}));
        return waitForAlert(*desktop, 10s);
    };
    xcb_window_t alert = openAlert();
    ASSERT_NE(alert, 0u) << "the Quit tile opens the alert; log:\n" << desktop->program()->log();
    ASSERT_TRUE(desktop->xdotool({"windowfocus", "--sync", std::to_string(alert)}));
    ASSERT_TRUE(desktop->xdotool({"key", "--clearmodifiers", "Escape"}));  // Cancel
    EXPECT_TRUE(alertIsGone(*desktop, 5s)) << "the alert went away";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(desktop->program()->isRunning()) << "Cancel keeps the program";

    alert = openAlert();
    ASSERT_NE(alert, 0u) << "the Quit tile opens the alert again";
    ASSERT_TRUE(desktop->xdotool({"windowfocus", "--sync", std::to_string(alert)}));
    // Cancel is the default button; Tab moves to Quit, Space presses it.
    ASSERT_TRUE(desktop->xdotool({"key", "--clearmodifiers", "Tab", "space"}));
    const auto status = desktop->program()->waitForExit(10s);
    ASSERT_TRUE(status) << "Quit ends the program";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

INSTANTIATE_TEST_SUITE_P(, ControlDeckQuitTest, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
