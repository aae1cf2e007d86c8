/*
 * Checks how a capture plan becomes a stream configuration, and how a canvas request becomes a
 * published picture and color. Most configuration tests build plans by hand and call the engine's
 * functions directly, so they need no running stream. The content mode test instead applies plans,
 * pumps the main loop, delivers a frame and reads a pixel from the output layer. The canvas tests
 * pair real temporary files with pictures registered in the fixture's image loader, so that a
 * changed or removed file can be told from an unchanged one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "Services/CaptureEngineTestFixture.h"

namespace qm::test {
namespace {

// The frame starts at the origin and takes the logical size, while the pixel size stays
// independent. Their ratio is the display's scale: 3024 pixels over 1512 points gives 2.
ShareableDisplay displayOf(std::uint32_t id, Size logical, Size pixels) {
    return ShareableDisplay{id, "Display", Rect{0, 0, logical.width, logical.height}, logical, pixels};
}

// The canvas and source go into the plan, and width and height are the pixel sizes expected back.
// isFullDesktop sets both mode flags of the plan and selects which group of expectations applies.
struct ConfigurationCase {
    const char* name;
    ShareableDisplay display;
    Size canvas;
    Rect source;
    bool isFullDesktop;
    int width;
    int height;
};

TEST_F(CaptureEngineTest, ConfigurationFollowsThePlanAndTheDisplayScale) {
    const double inf = std::numeric_limits<double>::infinity();
    // Sanitized sizes are canvas times display scale, so 945 points at scale 2 give 1890. Full
    // desktop takes the display's pixel size and ignores the canvas: 1919.5 rounds to 1920, while
    // 1.4 rounds to 1 and is raised to the minimum of 2. Rounding to even would turn 10.5 and 2.5
    // into 10 and 2 instead of 11 and 3. An infinite side falls to the minimum, but a finite one
    // that is too large, such as 1e12, stops at the largest int.
    const std::vector<ConfigurationCase> cases = {
        {"retina canvas below the menu bar", displayOf(2, {1512, 982}, {3024, 1964}), {1512, 945},
         {0, 38, 1512, 945}, false, 3024, 1890},
        {"full desktop", displayOf(3, {2560, 1440}, {2560, 1440}), {2560, 1440}, {0, 0, 2560, 1440}, true, 2560, 1440},
        {"full desktop rounds the pixel size", displayOf(3, {10, 10}, {1.4, 1919.5}), {10, 10}, {0, 0, 10, 10}, true, 2,
         1920},
        {"logical side of one point scales by the pixels", displayOf(4, {1, 1}, {3, 3}), {10, 10}, {0, 0, 10, 10},
         false, 30, 30},
        {"halves round away from zero", displayOf(5, {100, 100}, {100, 100}), {10.5, 2.5}, {0, 0, 10.5, 2.5}, false,
         11, 3},
        {"never below two pixels", displayOf(5, {100, 100}, {100, 100}), {0.4, 1}, {0, 0, 0.4, 1}, false, 2, 2},
        {"sizes beyond range are clamped", displayOf(5, {100, 100}, {100, 100}), {inf, 1e12}, {0, 0, 1, 1}, false, 2,
         std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two flags are usesTransparentCanvas and isFullDesktopCapture, which are
        // opposites here. The filter and signature stay the same in every case, so they cannot
        // account for a difference in the result.
        const CapturePlan plan{ContentFilter::excludingWindows(displayRef(), {}), c.display, "x", c.source, c.canvas,
                               !c.isFullDesktop, c.isFullDesktop};
        const StreamConfiguration configuration = engine->makeConfiguration(plan);
        EXPECT_EQ(configuration.width, c.width);
        EXPECT_EQ(configuration.height, c.height);
        EXPECT_EQ(configuration.minimumFrameInterval, (FrameInterval{1, 60}));
        EXPECT_EQ(configuration.pixelFormat, 0x42475241u);
        EXPECT_EQ(configuration.streamName, "Quillomere Output");
        EXPECT_TRUE(configuration.showsCursor);
        EXPECT_FALSE(configuration.capturesAudio);
        EXPECT_TRUE(configuration.excludesCurrentProcessAudio);
        EXPECT_EQ(configuration.captureResolution, CaptureResolution::best);
        EXPECT_EQ(configuration.queueDepth, c.isFullDesktop ? 5 : 6);
        // Opacity and background must agree: an opaque stream gets black with alpha 1, a sanitized
        // one gets alpha 0 so that the canvas can show through.
        EXPECT_EQ(configuration.shouldBeOpaque, c.isFullDesktop);
        EXPECT_EQ(configuration.backgroundColor, c.isFullDesktop ? (Color{0, 0, 0, 1}) : (Color{0, 0, 0, 0}));
        if (c.isFullDesktop) {
            // The service's defaults apply.
            EXPECT_FALSE(configuration.scalesToFit);
            EXPECT_FALSE(configuration.preservesAspectRatio);
            EXPECT_FALSE(configuration.ignoreShadowsDisplay);
            EXPECT_FALSE(configuration.includeChildWindows);
            EXPECT_FALSE(configuration.sourceRect);
        } else {
            EXPECT_EQ(configuration.scalesToFit, true);
            EXPECT_EQ(configuration.preservesAspectRatio, true);
            EXPECT_EQ(configuration.ignoreShadowsDisplay, false);
            EXPECT_EQ(configuration.includeChildWindows, true);
            // The source rectangle is passed on in points, without the display scale. In the
            // retina case it stays 1512 by 945 although the output is 3024 by 1890.
            EXPECT_EQ(configuration.sourceRect, c.source);
        }
    }
}

// The rate is looked up by display number in the list of screens, limited to 30 through 60, and
// set to 60 when no screen matches.
TEST_F(CaptureEngineTest, FrameRateIsTheFirstMatchingScreensClampedToThirtyToSixty) {
    auto screen = [](std::optional<std::uint32_t> number, int fps) {
        ScreenInfo info;
        info.displayNumber = number;
        info.maximumFramesPerSecond = fps;
        return info;
    };
    // Display 5 is listed twice: the first entry's 120 is cut to 60, whereas using the second
    // would give 50. The 24 of display 7 is raised to 30, and 48 passes unchanged. Display 3
    // matches nothing and must not pick up the screen without a number.
    screens->setScreens({screen(std::nullopt, 90), screen(5, 120), screen(7, 24), screen(9, 48), screen(5, 50)});
    const std::vector<std::pair<std::uint32_t, std::int32_t>> cases = {{5, 60}, {7, 30}, {9, 48}, {3, 60}};
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        const auto d = displayOf(id, {100, 100}, {100, 100});
        EXPECT_EQ(engine->frameRate(d), expected);
        const CapturePlan plan{ContentFilter::excludingWindows(displayRef(), {}), d, "x", {0, 0, 100, 100},
                               {100, 100}, true, false};
        // The configuration has to use the same lookup, expressed as a duration: 48 frames per
        // second become an interval of 1/48.
        EXPECT_EQ(engine->makeConfiguration(plan).minimumFrameInterval, (FrameInterval{1, expected}));
    }
    // An empty list takes the same fallback, even for a display that had a match before.
    screens->setScreens({});
    EXPECT_EQ(engine->frameRate(displayOf(5, {100, 100}, {100, 100})), 60);
}

// A value that shapes the configuration but is absent from the key would let two different
// configurations share one key. The exact strings pin the order, rounding and number format of the
// parts.
TEST_F(CaptureEngineTest, ConfigurationKeyNamesEveryValueTheConfigurationTakesFromThePlan) {
    ScreenInfo screen;
    screen.displayNumber = 2;
    screen.maximumFramesPerSecond = 60;
    screens->setScreens({screen});
    const auto retina = displayOf(2, {1512, 982}, {3024, 1964});
    const CapturePlan sanitized{ContentFilter::excludingWindows(displayRef(), {}), retina, "x", {0, 38, 1512, 945},
                                {1512, 945}, true, false};
    // The parts are display number, rounded canvas, frame rate, the source's x, y, width and
    // height, the pixel size, and finally the mode and background.
    EXPECT_EQ(engine->configurationKey(sanitized), "2:1512x945:60:0.00:38.00:1512.00:945.00:3024x1890:sanitized:transparent");

    const CapturePlan rounded{ContentFilter::excludingWindows(displayRef(), {}), retina, "x", {0.125, 2.675, 1512.5, 944.4},
                              {1512.5, 944.4}, true, false};
    // The canvas rounds to whole points, 1512.5 to 1513, but the pixel size comes from the
    // unrounded canvas: 944.4 times 2 is 1888.8, hence 1889 and not 1888. The source keeps two
    // decimals: 0.125 is an exact tie that goes to the even digit, and 2.675 is stored slightly
    // below its written value, so it prints as 2.67.
    EXPECT_EQ(engine->configurationKey(rounded), "2:1513x944:60:0.12:2.67:1512.50:944.40:3025x1889:sanitized:transparent");

    // A display whose visible area equals its frame: full desktop and sanitized share display, canvas,
    // frame rate and source, yet need different backgrounds, opacity and queue depth.
    const CapturePlan fullDesktop{ContentFilter::excludingWindows(displayRef(), {}), retina, "y", {0, 0, 1512, 982},
                                  {1512, 982}, false, true};
    // Copying the plan and changing just the two flags ensures that any difference found below
    // comes from the mode.
    CapturePlan sameAreaSanitized = fullDesktop;
    sameAreaSanitized.usesTransparentCanvas = true;
    sameAreaSanitized.isFullDesktopCapture = false;
    EXPECT_NE(engine->configurationKey(fullDesktop), engine->configurationKey(sameAreaSanitized));
    EXPECT_NE(engine->makeConfiguration(fullDesktop), engine->makeConfiguration(sameAreaSanitized));
}

TEST_F(CaptureEngineTest, SwitchingContentModeOnAFullVisibleAreaChangesTheStreamBackground) {
    // The top byte is alpha, so the two values differ only in opacity.
    const std::uint32_t transparent = 0x00000000, opaqueBlack = 0xff000000;
    CapturePlan full = planWith(ContentFilter::excludingWindows(displayRef(), {}), "fullDesktop");
    full.usesTransparentCanvas = false;
    full.isFullDesktopCapture = true;
    // Going back to sanitized at the end shows that the opaque background does not stick to the
    // stream.
    const std::vector<std::pair<CapturePlan, std::uint32_t>> steps = {
        {withoutSecretPlan(), transparent}, {full, opaqueBlack}, {withoutSecretPlan(), transparent}};
    for (const auto& [plan, emptyPixel] : steps) {
        SCOPED_TRACE(plan.signature);
        // The first pump carries out the plan, so the frame delivered next is drawn with the new
        // configuration. The second pump brings that frame to the layer.
        engine->apply(plan);
        pump();
        auto stream = service->lastStream();
        ASSERT_TRUE(stream->deliverFrame());
        pump();
        EXPECT_EQ(stream->configuration().shouldBeOpaque, emptyPixel == opaqueBlack);
        // (100, 90) lies between and below the two windows: only the stream's background shows there.
        EXPECT_EQ(outputLayer->shownImage()->pixel(100, 90), emptyPixel);
    }
    // The first plan starts the stream with its configuration already in place. Each of the two
    // later switches updates that same stream, which makes two updates for three steps.
    EXPECT_EQ(service->streamsMade(), 1);
    EXPECT_EQ(calls(FakeCaptureCall::updateConfiguration), 2u);
}

// --- Canvas appearance ---

class TemporaryFile {
public:
    // Two files in one test need different names, or they would share a path and the first one
    // destroyed would delete it for both.
    explicit TemporaryFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("quillomere-engine-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 name)) {
        // These bytes are only a placeholder on disk; the picture for a path is whatever the test
        // registers with the image loader.
        write("PNG1");
    }
    // The overload taking an error code does not throw on a file system error, which matters in a
    // destructor. A test may also have removed the file already.
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // The old content is replaced, and the temporary stream closes at the end of the statement, so
    // the new bytes are in the file before the engine looks at it.
    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST_F(CaptureEngineTest, CanvasAppearanceFollowsContentAndBackgroundMode) {
    const TemporaryFile readable("canvas.png");
    const auto picture = solidImage(4, 4, Color{0, 0, 1, 1});
    images->add(readable.path(), picture);
    // Nothing is created or registered at this path, so loading a picture from it has to fail.
    const std::filesystem::path unreadable = readable.path().string() + ".missing";
    struct Case {
        const char* name;
        OutputContentMode content;
        CanvasBackgroundMode background;
        std::optional<std::filesystem::path> url;
        SharedImage image;
        Color color;
    };
    // The first two cases pass a readable picture to show that it is ignored unless the content is
    // sanitized and the background is a custom image. A picture that is missing or cannot be read
    // leaves a plain black canvas, and black also lies behind one that loads.
    const std::vector<Case> cases = {
        {"full desktop ignores the canvas", OutputContentMode::fullDesktop, CanvasBackgroundMode::customImage,
         readable.path(), nullptr, Color::black()},
        {"black", OutputContentMode::sanitized, CanvasBackgroundMode::black, readable.path(), nullptr, Color::black()},
        {"white", OutputContentMode::sanitized, CanvasBackgroundMode::white, std::nullopt, nullptr, Color::white()},
        {"gray", OutputContentMode::sanitized, CanvasBackgroundMode::gray, std::nullopt, nullptr,
         Color{0.22, 0.22, 0.22, 1}},
        {"custom image", OutputContentMode::sanitized, CanvasBackgroundMode::customImage, readable.path(), picture,
         Color::black()},
        {"custom image unreadable", OutputContentMode::sanitized, CanvasBackgroundMode::customImage, unreadable,
         nullptr, Color::black()},
        {"custom image without a file", OutputContentMode::sanitized, CanvasBackgroundMode::customImage, std::nullopt,
         nullptr, Color::black()},
    };
    std::vector<std::string> order;
    // Declared after the vector so that it is destroyed first, because the callbacks write to that
    // vector.
    SubscriptionBag subscriptions;
    subscriptions.push_back(engine->outputContentMode().subscribe([&](const auto&) { order.push_back("mode"); }));
    subscriptions.push_back(engine->canvasBackgroundImage().subscribe([&](const auto&) { order.push_back("image"); }));
    subscriptions.push_back(engine->canvasBackgroundColor().subscribe([&](const auto&) { order.push_back("color"); }));
    // Runs whatever the new subscriptions have queued, so that clearing the list in the loop
    // leaves only what a request publishes.
    pump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        order.clear();
        engine->applyCanvasAppearance(c.content, c.background, c.url);
        pump();
        EXPECT_EQ(engine->outputContentMode().get(), c.content);
        EXPECT_EQ(engine->canvasBackgroundImage().get(), c.image);
        EXPECT_EQ(engine->canvasBackgroundColor().get(), c.color);
        // Each request publishes all three values once, in this order, even when they are
        // unchanged: the last two cases both end with sanitized content, no image and black.
        EXPECT_EQ(order, (std::vector<std::string>{"mode", "image", "color"}));
    }
    EXPECT_TRUE(service->calls().log().empty()) << "the stream is not touched";
}

TEST_F(CaptureEngineTest, CanvasImageIsDecodedOncePerUnchangedFile) {
    const TemporaryFile first("first.png");
    const TemporaryFile second("second.png");
    const auto blue = solidImage(2, 2, Color{0, 0, 1, 1});
    const auto yellow = solidImage(2, 2, Color{1, 1, 0, 1});
    images->add(first.path(), blue);
    images->add(second.path(), yellow);
    // The image is read without pumping, so it has to be in place by the time the request returns.
    auto push = [&](const std::filesystem::path& path) {
        engine->applyCanvasAppearance(OutputContentMode::sanitized, CanvasBackgroundMode::customImage, path);
        return engine->canvasBackgroundImage().get();
    };

    for (int i = 0; i < 3; ++i) EXPECT_EQ(push(first.path()), blue);
    // Three requests for the same unchanged file cost one load.
    EXPECT_EQ(images->loadCount(), 1);

    EXPECT_EQ(push(second.path()), yellow);
    EXPECT_EQ(images->loadCount(), 2);

    // The file changed on disk: decoded afresh.
    second.write("a longer picture than before");
    // A different picture under the same path tells a fresh load from the remembered yellow one.
    // The rewritten file is also longer, so the change does not show in its timestamp alone.
    images->add(second.path(), blue);
    EXPECT_EQ(push(second.path()), blue);
    EXPECT_EQ(images->loadCount(), 3);

    std::filesystem::remove(second.path());
    // Blue is still registered for this path, yet a deleted file must yield no picture, not the
    // one decoded earlier.
    EXPECT_EQ(push(second.path()), nullptr);
}

}  // namespace
}  // namespace qm::test
