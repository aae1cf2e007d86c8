// The control window and the preview panel float above the centred Output window on the screen
// itself: the root window's pixels where they lie, not only their own pixmaps, show their content.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>
#include <tuple>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Part of a pixel row may be in a repaint between the two reads.
constexpr double kMinimumSameShare = 0.97;
// The preview with nothing shared still shows its badge and camera button.
constexpr std::size_t kMinimumDrawn = 500;

struct Scene {
    const char* name;
    VisibilityPolicy policy;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

// With nothing shared no window is redirected for capture; with a stream running every top-level is.
const Scene kScenes[] = {
    {"NothingShared", VisibilityPolicy{}},
    {"StreamRunning", VisibilityPolicy{VisibilityMode::blockList, {}, {}}},
};

// What the screen shows in the window's rectangle, read from the root window.
std::optional<RgbImage> screenPixels(DisplayProbe& probe, const DisplayProbe::Placement& place) {
    xcb_connection_t* c = probe.connection();
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, probe.root(), std::int16_t(place.x),
                                          std::int16_t(place.y), std::uint16_t(place.width),
                                          std::uint16_t(place.height), ~0u),
                            nullptr),
        &std::free);
    if (!image) return std::nullopt;
    const std::size_t count = std::size_t(place.width) * std::size_t(place.height);
    if (std::size_t(xcb_get_image_data_length(image.get())) < count * 4) return std::nullopt;
    RgbImage result{place.width, place.height, std::vector<std::uint32_t>(count)};
    std::memcpy(result.pixels.data(), xcb_get_image_data(image.get()), count * 4);
    for (auto& p : result.pixels) p &= 0xffffffu;
    return result;
}

// Of the window's pixels that are not black, the share the screen shows alike: black is what a
// covering Output window shows, so it tells nothing.
double sameShare(const RgbImage& own, const RgbImage& screen) {
    if (own.width != screen.width || own.height != screen.height) return 0;
    std::size_t drawn = 0, same = 0;
    for (std::size_t i = 0; i < own.pixels.size(); ++i) {
        if (own.pixels[i] == 0) continue;
        ++drawn;
        same += own.pixels[i] == screen.pixels[i];
    }
    return drawn ? double(same) / double(drawn) : 0;
}

bool overlaps(const DisplayProbe::Placement& a, const DisplayProbe::Placement& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class FloatingWindowsAcceptance : public ::testing::TestWithParam<std::tuple<Manager, Scene>> {
protected:
    void SetUp() override {
        std::string why;
        desktop = AcceptanceDesktop::start(std::get<0>(GetParam()), why);
        ASSERT_TRUE(desktop) << why;
        ASSERT_TRUE(desktop->addSample({kLime, colour::lime, "640x420+80+80", 1, false, std::nullopt}))
            << "cannot start " << sampleAppPath();
        PersistedAppState state;
        state.policy = std::get<1>(GetParam()).policy;
        desktop->writeState(state);
        ASSERT_TRUE(desktop->launch(why)) << why;
    }

    // The program's window with that title, once it is viewable; 0 when it does not come.
    xcb_window_t waitForWindow(const std::string& title) {
        const auto pid = std::uint32_t(desktop->program()->pid());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const xcb_window_t w : desktop->probe().windowsTitled(title))
                if (desktop->probe().processID(w) == pid) return w;
            std::this_thread::sleep_for(20ms);
        }
        return 0;
    }

    // Polls until the screen shows the window's own pixels where the window lies.
    void expectOnScreen(xcb_window_t window, const char* what) {
        SCOPED_TRACE(what);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        std::optional<RgbImage> screen, own;
        double share = 0;
        do {
            const auto place = desktop->probe().placement(window);
            ASSERT_TRUE(place && place->isViewable);
            own = desktop->probe().readPixels(window);
            screen = screenPixels(desktop->probe(), *place);
            ASSERT_TRUE(own && screen);
            ASSERT_GT(own->countOther({0x000000}), kMinimumDrawn) << "the window drew nothing";
            share = sameShare(*own, *screen);
            if (share >= kMinimumSameShare) return;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "the screen shows " << share * 100 << "% of the window's own pixels; saved as "
                      << desktop->saveImage(*screen, std::string(what) + ".screen") << " and "
                      << desktop->saveImage(*own, std::string(what) + ".own");
    }

    std::unique_ptr<AcceptanceDesktop> desktop;
};

TEST_P(FloatingWindowsAcceptance, TheControlWindowAndThePreviewStayOnScreenOverTheCentredOutputWindow) {
    const xcb_window_t control = desktop->controlWindow();
    const xcb_window_t output = desktop->outputWindow();
    const xcb_window_t preview = waitForWindow("Quillomere Preview");
    ASSERT_NE(preview, 0u) << "the preview panel did not come";
    // Read while nothing covers them: a window's pixmap starts as a copy of the screen where it lies.
    ASSERT_NO_FATAL_FAILURE(expectOnScreen(control, "control-docked"));
    ASSERT_NO_FATAL_FAILURE(expectOnScreen(preview, "preview-docked"));

    // The header's pill ("Hidden" while the Output window is docked) centres the Output window.
    const std::string window = std::to_string(control);
    ASSERT_TRUE(desktop->xdotool({"mousemove", "--window", window, "--sync", "345", "23", "click", "1"}));
    ASSERT_TRUE(desktop->xdotool({"mousemove", "--sync", "5", "5"}));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool isUnder = false;
    while (!isUnder && std::chrono::steady_clock::now() < deadline) {
        const auto o = desktop->probe().placement(output);
        const auto c = desktop->probe().placement(control);
        const auto p = desktop->probe().placement(preview);
        isUnder = o && c && p && o->x < 1920 && overlaps(*o, *c) && overlaps(*o, *p);
        if (!isUnder) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(isUnder) << "the centred Output window does not lie under the control window and the preview";

    ASSERT_NO_FATAL_FAILURE(expectOnScreen(control, "control-centred"));
    ASSERT_NO_FATAL_FAILURE(expectOnScreen(preview, "preview-centred"));
}

INSTANTIATE_TEST_SUITE_P(, FloatingWindowsAcceptance,
                         ::testing::Combine(::testing::Values(Manager::none, Manager::openbox),
                                            ::testing::ValuesIn(kScenes)),
                         [](const auto& info) {
                             return nameOf(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace qm::test
