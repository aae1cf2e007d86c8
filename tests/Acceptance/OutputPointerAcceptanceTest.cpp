// The pointer in the shared picture: moving only the pointer over a still shared window moves it in
// the Output window, read from outside through Composite.

#include <gtest/gtest.h>

#include <thread>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"
#include "OutputInspection.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The middle of the pixels inside the shared window's box that are not its colour: the pointer.
struct Blot {
    std::size_t pixels = 0;
    double x = 0, y = 0;
};

Blot pointerIn(const RgbImage& image) {
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (isNear(image.at(x, y), colour::lime, kAbsentTolerance)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    Blot blot;
    for (int y = top + 2; y <= bottom - 2; ++y)
        for (int x = left + 2; x <= right - 2; ++x)
            if (!isNear(image.at(x, y), colour::lime, kAbsentTolerance)) {
                ++blot.pixels;
                blot.x += x;
                blot.y += y;
            }
    if (blot.pixels) blot.x /= double(blot.pixels), blot.y /= double(blot.pixels);
    return blot;
}

class OutputPointerAcceptance : public ::testing::TestWithParam<Manager> {};

TEST_P(OutputPointerAcceptance, MovingOnlyThePointerMovesItInTheOutput) {
    std::string why;
    auto desktop = AcceptanceDesktop::start(GetParam(), why);
    ASSERT_TRUE(desktop) << why;
    // Still: it never repaints, so only the pointer can change the picture.
    ASSERT_TRUE(desktop->addSample({kLime, colour::lime, "900x600+100+100", 1, false, std::nullopt}));
    ASSERT_TRUE(desktop->xdotool({"mousemove", "300", "300"}));
    PersistedAppState state;
    state.policy.allowList.applications = {sampleApplication(kLime)};
    desktop->writeState(state);
    ASSERT_TRUE(desktop->launch(why)) << why;
    ASSERT_TRUE(waitUntilShown(*desktop, {{colour::lime}, {}}, 15s)) << desktop->program()->log();

    const auto pointerNear = [](double x, double y) {
        return [x, y](const RgbImage& image) {
            const Blot blot = pointerIn(image);
            return blot.pixels > 20 && std::abs(blot.x - x * image.width) < 0.04 * image.width &&
                   std::abs(blot.y - y * image.height) < 0.04 * image.height;
        };
    };
    // The canvas is the whole 1920x1080 display, so the output shows the pointer at its share of it.
    auto image = desktop->waitForOutput(pointerNear(300.0 / 1920, 300.0 / 1080), 5s);
    ASSERT_TRUE(image);
    ASSERT_TRUE(pointerNear(300.0 / 1920, 300.0 / 1080)(*image))
        << "no pointer where it rests; saved as " << desktop->saveImage(*image, "resting");
    const struct {
        int x, y;
    } steps[] = {{800, 500}, {400, 600}, {900, 200}};
    for (const auto& step : steps) {
        std::this_thread::sleep_for(1500ms);  // long enough for the capture to take the pointer as resting
        ASSERT_TRUE(desktop->xdotool({"mousemove", std::to_string(step.x), std::to_string(step.y)}));
        const auto accept = pointerNear(step.x / 1920.0, step.y / 1080.0);
        image = desktop->waitForOutput(accept, 2s);
        ASSERT_TRUE(image);
        EXPECT_TRUE(accept(*image)) << "the pointer did not follow to " << step.x << "," << step.y << "; saved as "
                                    << desktop->saveImage(*image, "moved");
    }
}

INSTANTIATE_TEST_SUITE_P(, OutputPointerAcceptance, ::testing::Values(Manager::none, Manager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
