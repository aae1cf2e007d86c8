// The canvas behind the shared windows and the status card over it, read from outside through
// Composite as a meeting application reads the docked Output window: by a reader that watched from the
// start, and by one that starts only once the output has gone blank and nothing paints any more.

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"
#include "OutputInspection.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kFirstFrame = 15s;
// A reader that starts late reads the window over this long after its redirection.
constexpr auto kLateReaderWithin = 100ms;

enum class Canvas { black, white, image };
std::string nameOf(Canvas canvas) {
    return canvas == Canvas::black ? "Black" : canvas == Canvas::white ? "White" : "Image";
}

// The halves of the canvas image; far from the samples' colours, from black, white and each other.
constexpr std::uint32_t kImageLeft = 0xD04020;
constexpr std::uint32_t kImageRight = 0x2060A0;

struct CanvasLook {
    std::vector<std::uint32_t> colours;  // what the empty canvas shows
    std::uint32_t text;                  // the colour of the card's title
};

CanvasLook lookOf(Canvas canvas) {
    switch (canvas) {
        case Canvas::black: return {{0x000000}, 0xFFFFFF};
        case Canvas::white: return {{0xFFFFFF}, 0x000000};
        case Canvas::image: return {{kImageLeft, kImageRight}, 0xFFFFFF};
    }
    return {};
}

void chooseCanvas(AcceptanceDesktop& desktop, PersistedAppState& state, Canvas canvas) {
    switch (canvas) {
        case Canvas::black: state.canvasBackground.mode = CanvasBackgroundMode::black; return;
        case Canvas::white: state.canvasBackground.mode = CanvasBackgroundMode::white; return;
        case Canvas::image: {
            // 16:9, so a 16:9 window shows it whole and its halves meet in the middle.
            RgbImage image{320, 180, std::vector<std::uint32_t>(320 * 180)};
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    image.pixels[std::size_t(y * image.width + x)] = x < image.width / 2 ? kImageLeft : kImageRight;
            image.writePpm(desktop.stateFolder() / "CanvasBackgrounds" / "halves.ppm");
            state.canvasBackground.mode = CanvasBackgroundMode::customImage;
            state.canvasBackground.imageRelativePath = "CanvasBackgrounds/halves.ppm";
            state.canvasBackground.imageDisplayName = "halves.ppm";
            return;
        }
    }
}

// Empty when the window shows the canvas everywhere but for a card in its middle that carries a
// title; else what is wrong. The three-pixel border and the seam of the image are not looked at.
std::string cardProblem(const RgbImage& image, const CanvasLook& look) {
    constexpr int kBorder = 3;
    const int cx = image.width / 2, cy = image.height / 2;
    std::size_t foreign = 0, text = 0;
    for (int y = kBorder; y < image.height - kBorder; ++y)
        for (int x = kBorder; x < image.width - kBorder; ++x) {
            const std::uint32_t p = image.at(x, y);
            if (std::abs(x - cx) <= 340 && std::abs(y - cy) <= 160) {
                text += isNear(p, look.text, 24);
                continue;
            }
            if (look.colours.size() > 1 && std::abs(x - cx) <= 3) continue;
            bool isCanvas = false;
            for (const std::uint32_t c : look.colours) isCanvas = isCanvas || isNear(p, c, kAbsentTolerance);
            foreign += !isCanvas;
        }
    std::ostringstream problem;
    if (foreign) problem << foreign << " pixels around the card are not the canvas; ";
    if (text < 300) problem << "no card: " << text << " pixels of its title's colour in the middle; ";
    return problem.str();
}

// ---------------------------------------------------------------------------------------------

class CanvasAcceptance : public ::testing::TestWithParam<std::tuple<Manager, Canvas>> {};

// Sanitized output is transparent wherever nothing shared is: the canvas shows there.
TEST_P(CanvasAcceptance, TheCanvasShowsBehindTheSharedWindows) {
    const auto [manager, canvas] = GetParam();
    std::string why;
    auto desktop = AcceptanceDesktop::start(manager, why);
    ASSERT_TRUE(desktop) << why;
    ASSERT_TRUE(desktop->addSample({kLime, colour::lime, "320x240+80+80", 1, true, colour::limeBar}));
    ASSERT_TRUE(desktop->addSample({kPlum, colour::plum, "320x240+820+120", 1, true, colour::plumBar}));
    PersistedAppState state;
    state.policy.allowList.applications = {sampleApplication(kLime)};
    chooseCanvas(*desktop, state, canvas);
    desktop->writeState(state);
    ASSERT_TRUE(desktop->launch(why)) << why;

    std::vector<std::uint32_t> shown = lookOf(canvas).colours;
    shown.push_back(colour::lime);
    // The shared window is a small part of the screen; each colour of the canvas a large one.
    const OutputExpectation expectation{shown, {colour::plum, colour::plumBar}, 20000};
    ASSERT_TRUE(waitUntilShown(*desktop, expectation, kFirstFrame)) << desktop->program()->log();
    const auto result = inspectOutput(*desktop, expectation, 1s, "canvas");
    EXPECT_EQ(result.firstProblem, "") << "over " << result.frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(, CanvasAcceptance,
                         ::testing::Combine(::testing::Values(Manager::none, Manager::openbox),
                                            ::testing::Values(Canvas::white, Canvas::image)),
                         [](const auto& info) {
                             return nameOf(std::get<0>(info.param)) + "_" + nameOf(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------------------

enum class Reason { panicHidden, permissionMissing };
enum class Reader { watching, late };

using CardCase = std::tuple<Manager, Reason, Canvas, Reader>;
std::string cardTestName(const CardCase& c) {
    return nameOf(std::get<0>(c)) + "_" + (std::get<1>(c) == Reason::panicHidden ? "PanicHidden" : "PermissionMissing") +
           "_" + nameOf(std::get<2>(c)) + "_" + (std::get<3>(c) == Reader::watching ? "Watching" : "Late");
}

class StatusCardAcceptance : public ::testing::TestWithParam<CardCase> {};

// The card of each blank reason the program can reach on a display that Composite can read: Panic
// Hide, and a server without DAMAGE, on which the program may not capture.
TEST_P(StatusCardAcceptance, TheCardShowsOnTheWholeCanvasForEveryReader) {
    const auto [manager, reason, canvas, reader] = GetParam();
    std::string why;
    std::vector<std::string> serverArguments;
    if (reason == Reason::permissionMissing) serverArguments = {"-extension", "DAMAGE"};
    auto desktop = AcceptanceDesktop::start(manager, why, serverArguments);
    ASSERT_TRUE(desktop) << why;
    ASSERT_TRUE(desktop->addSample({kLime, colour::lime, "320x240+80+80", 1, true, colour::limeBar}));
    PersistedAppState state;
    state.policy.allowList.applications = {sampleApplication(kLime)};
    chooseCanvas(*desktop, state, canvas);
    desktop->writeState(state);
    ASSERT_TRUE(desktop->launch(why)) << why;
    const CanvasLook look = lookOf(canvas);

    if (reason == Reason::panicHidden) {
        if (reader == Reader::watching) {
            ASSERT_TRUE(waitUntilShown(*desktop, {{colour::lime}, {}}, kFirstFrame)) << desktop->program()->log();
        } else {
            // Nothing reads the window yet: the frames come and go unseen.
            std::this_thread::sleep_for(3s);
        }
        ASSERT_TRUE(desktop->pressKeys("ctrl+shift+h"));
    }

    std::optional<RgbImage> image;
    if (reader == Reader::watching) {
        image = desktop->waitForOutput([&](const RgbImage& i) { return cardProblem(i, look).empty(); }, 5s);
        ASSERT_TRUE(image) << "the Output window could not be read";
        EXPECT_EQ(cardProblem(*image, look), "") << "saved as " << desktop->saveImage(*image, "card");
    } else {
        // Long after the last paint: the window is still, and a new reader's redirection is all
        // that can make it paint.
        std::this_thread::sleep_for(2s);
        auto late = DisplayProbe::connect(desktop->display());
        ASSERT_TRUE(late);
        // Every read, from the first one on: a meeting application's first frame is its first read.
        const auto redirected = std::chrono::steady_clock::now();
        int reads = 0;
        do {
            image = late->readPixels(desktop->outputWindow());
            ASSERT_TRUE(image) << "the Output window could not be read";
            ++reads;
            const std::string problem = cardProblem(*image, look);
            if (!problem.empty()) {
                ADD_FAILURE() << problem << "at read " << reads << ", "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - redirected).count()
                              << " ms after the redirection; saved as " << desktop->saveImage(*image, "late-card");
                return;
            }
        } while (std::chrono::steady_clock::now() - redirected < kLateReaderWithin);
        // And it stays whole.
        std::this_thread::sleep_for(300ms);
        image = late->readPixels(desktop->outputWindow());
        ASSERT_TRUE(image);
        EXPECT_EQ(cardProblem(*image, look), "") << "saved as " << desktop->saveImage(*image, "late-card-after");
    }
}

INSTANTIATE_TEST_SUITE_P(, StatusCardAcceptance,
                         ::testing::Combine(::testing::Values(Manager::none, Manager::openbox),
                                            ::testing::Values(Reason::panicHidden, Reason::permissionMissing),
                                            ::testing::Values(Canvas::black, Canvas::white, Canvas::image),
                                            ::testing::Values(Reader::watching, Reader::late)),
                         [](const auto& info) { return cardTestName(info.param); });

}  // namespace
}  // namespace qm::test
