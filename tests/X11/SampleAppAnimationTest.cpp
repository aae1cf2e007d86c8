// The sample client's whole-window animation, which benchmarks lean on: no pixel of a window stays the
// same from one of its frames to the next, so no comparison with the picture read before can save work.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "Support/X11/DisplayProbe.h"
#include "Support/X11/SampleClient.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

TEST(SampleAppAnimationTest, AnimateAllChangesEveryPixelEveryFrameInThreeColours) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display) << "run under scripts/with-xvfb";
    auto probe = DisplayProbe::connect(display);
    ASSERT_TRUE(probe);
    constexpr std::uint32_t kColor = 0x2040c0, kBar = 0xe0a020, kMean = 0x807070;
    SampleClient::Options options{"Whole Animation", kColor, "97x40+10+10", 1, false, kBar, true};
    auto client = SampleClient::start(display, options);
    ASSERT_TRUE(client) << "cannot start " << sampleAppPath();
    const xcb_window_t window = client->windows().at(0);

    auto before = probe->readPixels(window);
    ASSERT_TRUE(before);
    for (int frames = 0; frames < 5; ++frames) {
        std::optional<RgbImage> after;
        for (int i = 0; i < 200; ++i) {  // the next picture that differs: one frame on, or two
            after = probe->readPixels(window);
            ASSERT_TRUE(after);
            if (after->pixels != before->pixels) break;
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_EQ(after->pixels.size(), before->pixels.size());
        std::size_t same = 0;
        for (std::size_t i = 0; i < after->pixels.size(); ++i) same += after->pixels[i] == before->pixels[i];
        EXPECT_EQ(same, 0u) << "frame " << frames;
        EXPECT_EQ(after->countOther({kColor, kBar, kMean}), 0u);
        before = std::move(after);
    }
}

}  // namespace
}  // namespace qm::test
