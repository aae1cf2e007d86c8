/*
 * Checks how a camera's format is chosen, first on capabilities alone and then with live sources.
 * The first suite parses an offer from text, runs the choice and compares the resulting request
 * list, order included. The second builds a session around a test source that delivers a single
 * format, attaches two sinks, and looks at the size and colour of a frame that came through.
 */
#include "Platform/GStreamer/CameraFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Camera/CameraTestSources.h"
#include "Platform/GStreamer/GStreamerCameraSession.h"

namespace qm::gstreamer {
namespace {

// The string is copied out before `printed` frees the GLib buffer.
std::string text(const GstCaps* caps) {
    GCharPtr printed(gst_caps_to_string(caps));
    return printed.get();
}

struct ChoiceCase {
    const char* name;
    const char* offered;  // what the opened camera lists
    bool isJpeg;
    const char* asked;  // what the pipeline asks of it, best first
    // False when the offer cannot meet even the first request in the list.
    bool givesFirstAsked = true;
};

class CameraFormatChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CameraFormatChoice, AsksForTheBestFormatTheCameraOffers) {
    const auto& c = GetParam();
    ASSERT_TRUE(ensureGStreamer());
    GstCapsPtr offered(gst_caps_from_string(c.offered));
    ASSERT_NE(offered, nullptr);
    const CameraFormat format = chooseCameraFormat(offered.get());
    EXPECT_EQ(format.isJpeg, c.isJpeg);
    GstCapsPtr asked(gst_caps_from_string(c.asked));
    // Strict equality compares entry by entry. As plain sets, all lists ending in a bare
    // video/x-raw would be equal, and a wrong order of preference would pass.
    EXPECT_TRUE(gst_caps_is_strictly_equal(format.caps.get(), asked.get())) << text(format.caps.get());
    // The first request alone must overlap the offer; otherwise the list would open with something
    // the camera cannot deliver.
    GstCapsPtr best(gst_caps_copy_nth(format.caps.get(), 0));
    EXPECT_EQ(gst_caps_can_intersect(offered.get(), best.get()), c.givesFirstAsked);
}

// Requests loosen step by step: size and rate, size alone, rate alone, then any raw video. Size is
// ranked before rate.
constexpr const char* kRawFrom720p30 =
    "video/x-raw,width=1280,height=720,framerate=30/1; video/x-raw,width=1280,height=720; "
    "video/x-raw,framerate=30/1; video/x-raw";

// Expected lists open at the first request the offer can meet. Raw 1280x720 at 15/1 misses size
// with rate, so its list starts at size alone; 640x480 at 15/1 meets only the bare type. Raw wins
// over JPEG when both reach 720p at 30/1, but loses when it manages just 10/1. If nothing fits,
// the full raw list is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraFormatChoice,
    ::testing::Values(
        ChoiceCase{"Raw720p30AmongOthers",
                   "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1; "
                   "video/x-raw,format=YUY2,width=1280,height=720,framerate={ 30/1, 10/1 }; "
                   "image/jpeg,width=1280,height=720,framerate=30/1",
                   false, kRawFrom720p30},
        ChoiceCase{"JpegBeatsRawAtACrawl",
                   "video/x-raw,format=YUY2,width=1280,height=720,framerate=10/1; "
                   "image/jpeg,width=1280,height=720,framerate=30/1",
                   true,
                   "image/jpeg,width=1280,height=720,framerate=30/1; image/jpeg,width=1280,height=720; "
                   "image/jpeg,framerate=30/1; image/jpeg"},
        ChoiceCase{"Raw720pAtALowerRate", "video/x-raw,format=YUY2,width=1280,height=720,framerate=15/1",
                   false, "video/x-raw,width=1280,height=720; video/x-raw,framerate=30/1; video/x-raw"},
        ChoiceCase{"RawAtAnotherSize", "video/x-raw,format=YUY2,width=640,height=480,framerate=15/1", false,
                   "video/x-raw"},
        ChoiceCase{"JpegOnly", "image/jpeg,width=1920,height=1080,framerate=30/1", true,
                   "image/jpeg,framerate=30/1; image/jpeg"},
        // A source that cannot tell before it streams.
        ChoiceCase{"Unknown", "ANY", false, kRawFrom720p30},
        // Nothing fits: negotiation fails and says so, as it would have before.
        ChoiceCase{"NeitherRawNorJpeg", "video/x-h264,width=1280,height=720", false, kRawFrom720p30, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Equal to the decimal 4280328256 given as foreground-color in the sources below; change them
// together.
constexpr std::uint32_t kGreen = 0xff20a040u;

// Sources limited as many webcams are; every one reaches the previews as BGRA frames of its own size.
struct LimitedSourceCase {
    const char* name;
    const char* description;
    int width;
    int height;
    int tolerance;  // per channel: JPEG is lossy
};

class CameraFormatLimitedSource : public ::testing::TestWithParam<LimitedSourceCase> {};

TEST_P(CameraFormatLimitedSource, ReachesTheSinksAsBgraFrames) {
    const auto& c = GetParam();
    auto session = std::make_shared<GStreamerCameraSession>();
    session->addInput(std::make_shared<GStreamerCameraInput>(CameraDevice{"limited", "Limited Camera"},
                                                             test::describedSource(c.description)));
    test::FrameRecorder first, second;
    // The subscriptions are declared after the recorders, so they are destroyed before the
    // recorders they feed.
    Subscription a = session->addFrameSink(first.sink());
    Subscription b = session->addFrameSink(second.sink());
    session->startRunning();
    ASSERT_TRUE(session->isRunning());
    ASSERT_TRUE(first.waitForFrames(3));
    ASSERT_TRUE(second.waitForFrames(3));
    EXPECT_TRUE(session->isRunning());
    session->stopRunning();

    // Index 2 exists because three frames were waited for above.
    const Image& image = *first.frames()[2];
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // Rows may be padded, so this is a lower bound: 640 pixels of 4 bytes need at least 2560.
    EXPECT_GE(image.bytesPerRow, c.width * 4);
    // Both far corners and the centre are sampled, so a wrong row length or a partly filled frame
    // is likely to show. For 320x240 these are (0,0), (160,120) and (319,239).
    for (auto [x, y] : {std::pair{0, 0}, {c.width / 2, c.height / 2}, {c.width - 1, c.height - 1}}) {
        const std::uint32_t pixel = image.pixel(x, y);
        // Shifts 0 to 24 pick blue 0x40, green 0xa0, red 0x20 and alpha 0xff. Swapped red and blue
        // would differ by 32, beyond even the JPEG tolerance of 16.
        for (int shift : {0, 8, 16, 24}) {
            const int got = int((pixel >> shift) & 0xff);
            const int want = int((kGreen >> shift) & 0xff);
            EXPECT_LE(std::abs(got - want), c.tolerance) << x << "," << y << " shift " << shift;
        }
    }
}

// Neither source offers 1280x720, so the expected sizes also show that frames are not scaled to
// it. The second yields only JPEG, which has to be decoded on the way to BGRA.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraFormatLimitedSource,
    ::testing::Values(
        LimitedSourceCase{"Raw640x480At15",
                          "videotestsrc is-live=true pattern=solid-color foreground-color=4280328256"
                          " ! capsfilter caps=video/x-raw,format=YUY2,width=640,height=480,framerate=15/1",
                          640, 480, 6},
        LimitedSourceCase{"JpegOnly",
                          "videotestsrc is-live=true pattern=solid-color foreground-color=4280328256"
                          " ! video/x-raw,width=320,height=240,framerate=30/1 ! jpegenc",
                          320, 240, 16}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::gstreamer
