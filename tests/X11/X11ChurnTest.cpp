// A few hundred seeded changes of every kind while a stream runs: not one frame may show a pixel
// of a hidden window. bench_x11_churn runs the same for longer.
#include <gtest/gtest.h>

#include <iostream>

#include "X11Churn.h"
#include "X11TestDesktop.h"

namespace qm::test {
namespace {

class X11ChurnTest : public ::testing::TestWithParam<WindowManager> {};

TEST_P(X11ChurnTest, SeededChurnLetsNoHiddenPixelIntoAnyFrame) {
    std::string why;
    const auto desktop = X11TestDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    ChurnOptions options;
    options.display = desktop->display();
    options.windowManager = desktop->windowManager ? desktop->windowManager->pid() : -1;
    options.seed = 20261219;
    options.changes = 300;
    const ChurnResult result = runChurn(options);
    ASSERT_EQ(result.error, "");
    std::cout << "changes=" << result.changes << " frames_checked=" << result.framesChecked
              << " leak_frames=" << result.leakFrames << " fps=" << result.framesPerSecond << std::endl;
    EXPECT_EQ(result.changes, options.changes);
    EXPECT_EQ(result.leakFrames, 0) << "first: " << result.firstLeak << " (seed " << options.seed << ")";
    // The run must have streamed (the sanitizer build on a busy machine makes a third of the
    // frames), and shown what it may show.
    EXPECT_GT(result.framesChecked, options.changes / 5);
    EXPECT_GT(result.framesShowingShownWindows, result.framesChecked / 2);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11ChurnTest, ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
