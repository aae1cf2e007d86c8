/*
 * Runs the GStreamer session on test sources and checks its life from start to end: shared frames,
 * the stop guarantee, the inputs it accepts, and what it logs when a stream fails or ends. A test
 * gives the session an input, subscribes a recorder, starts it and blocks until enough frames have
 * come. Start and stop are checked as soon as they return, while an end that comes from the stream
 * itself is polled for.
 */
#include "Platform/GStreamer/GStreamerCameraSession.h"

#include <gtest/gtest.h>

#include <thread>

#include "Camera/CameraTestSources.h"
#include "Support/LogCapture.h"

namespace qm::gstreamer {
namespace {

using namespace std::chrono_literals;
using test::FrameRecorder;
using test::testPatternSource;

// Red, green and blue all differ (20, a0, 40), so frames with swapped channels would not match.
constexpr std::uint32_t kGreen = 0xff20a040u;

// Adding the input succeeds even when the factory will give no element; the start failure cases
// rely on that to reach startRunning.
std::shared_ptr<GStreamerCameraSession> sessionOn(CameraSourceFactory source) {
    auto session = std::make_shared<GStreamerCameraSession>();
    auto input = std::make_shared<GStreamerCameraInput>(CameraDevice{"test", "Test Camera"}, std::move(source));
    EXPECT_TRUE(session->canAddInput(*input));
    session->addInput(input);
    return session;
}

TEST(GStreamerCameraSession, EverySinkReceivesTheSameMappedFrames) {
    auto session = sessionOn(testPatternSource(kGreen));
    FrameRecorder first, second;
    // Both sinks are added before the start, so that index i means the same frame in both
    // recorders. The subscriptions are declared after the recorders and so are destroyed before
    // them, which matters because the sinks point into the recorders.
    Subscription a = session->addFrameSink(first.sink());
    Subscription b = session->addFrameSink(second.sink());

    session->startRunning();
    ASSERT_TRUE(session->isRunning());
    ASSERT_TRUE(first.waitForFrames(4));
    ASSERT_TRUE(second.waitForFrames(4));
    session->stopRunning();

    const auto framesA = first.frames();
    const auto framesB = second.frames();
    ASSERT_GE(framesA.size(), 3u);
    // Both sinks hold the very same image for each frame: no copy per sink.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(framesA[i].get(), framesB[i].get()) << "frame " << i;
    // Without this check, a single image reused for every frame would also pass the comparison
    // above.
    EXPECT_NE(framesA[0].get(), framesA[1].get());

    const Image& image = *framesA[0];
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 720);
    // A row takes at least 1280 * 4 = 5120 bytes, but the buffer may pad it, so readers must step
    // by bytesPerRow and not by the width.
    EXPECT_GE(image.bytesPerRow, 1280 * 4);
    // The converted buffer itself, not a copy of it.
    EXPECT_TRUE(image.pixels.empty());
    ASSERT_NE(image.data(), nullptr);
    // First, middle and last pixel; the last one needs the mapping to reach the final row.
    for (auto [x, y] : {std::pair{0, 0}, {640, 360}, {1279, 719}}) {
        EXPECT_EQ(image.pixel(x, y), kGreen) << x << "," << y;
    }
}

TEST(GStreamerCameraSession, FramesOutliveTheSession) {
    // Declared outside the block, so the frames it holds remain when the session is destroyed at
    // the closing brace, still running and without a call to stopRunning.
    FrameRecorder recorder;
    {
        auto session = sessionOn(testPatternSource(kGreen));
        Subscription s = session->addFrameSink(recorder.sink());
        session->startRunning();
        ASSERT_TRUE(recorder.waitForFrames(2));
    }
    // Held frames keep their buffer: reading them after the pipeline is gone is safe.
    for (const auto& frame : recorder.frames()) EXPECT_EQ(frame->pixel(1279, 719), kGreen);
}

TEST(GStreamerCameraSession, NoFrameArrivesAfterStopReturns) {
    auto session = sessionOn(testPatternSource(kGreen));
    FrameRecorder recorder;
    Subscription s = session->addFrameSink(recorder.sink());
    session->startRunning();
    ASSERT_TRUE(recorder.waitForFrames(3));

    session->stopRunning();
    EXPECT_FALSE(session->isRunning());
    // The count is compared and not the number of kept frames, because the recorder keeps at most
    // eight and a later frame could go unnoticed.
    const std::size_t atStop = recorder.count();
    std::this_thread::sleep_for(300ms);  // ten frame intervals
    EXPECT_EQ(recorder.count(), atStop);
}

// Starting without an input is a quiet no-op: it is not reported as a camera failure.
TEST(GStreamerCameraSession, ASessionWithoutInputDoesNotRun) {
    test::LogCapture logs;
    GStreamerCameraSession session;
    session.startRunning();
    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(logs->messages("Camera").empty());
}

TEST(GStreamerCameraSession, TakesOneCameraInputOnly) {
    GStreamerCameraSession session;
    auto input = std::make_shared<GStreamerCameraInput>(CameraDevice{"a", "A"}, testPatternSource(kGreen));
    // An input of another implementation has no GStreamer source to offer, so the session has to
    // refuse it even while its place is free.
    struct OtherInput final : CameraInput {
        CameraDevice d{"x", "X"};
        const CameraDevice& device() const override { return d; }
    } other;
    EXPECT_FALSE(session.canAddInput(other));
    session.addInput(input);
    EXPECT_FALSE(session.canAddInput(GStreamerCameraInput(CameraDevice{"b", "B"}, testPatternSource(kGreen))));
    // Removing the input frees the place, and the same object may be added again.
    session.removeInput(input);
    EXPECT_TRUE(session.canAddInput(*input));
}

// A stream that ends by itself stops the session and says why, once.
struct EndCase {
    const char* name;
    int numBuffers;  // -1: endless, ended by an error the test posts
    const char* expectedLog;
};

class GStreamerCameraSessionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(GStreamerCameraSessionEnd, EndsTheSessionWithTheCameraLogLine) {
    const EndCase& c = GetParam();
    test::LogCapture logs;
    // Filled when the factory runs, so it is read only after frames have arrived. It holds a bare
    // pointer with no reference of its own, so it must not be used once the pipeline is gone.
    auto stash = std::make_shared<GstElement*>(nullptr);
    auto session = sessionOn(testPatternSource(kGreen, stash, c.numBuffers));
    FrameRecorder recorder;
    Subscription s = session->addFrameSink(recorder.sink());
    session->startRunning();
    ASSERT_TRUE(recorder.waitForFrames(2));

    if (c.numBuffers < 0) {
        // What a camera pulled out while streaming posts.
        GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "Could not read from resource.");
        // The message copies the error, which is why the error is freed here, and posting takes
        // over the message, which is not freed.
        gst_element_post_message(*stash, gst_message_new_error(GST_OBJECT(*stash), error, "device gone"));
        g_error_free(error);
    }
    // The end is noticed outside this thread's calls, so it has to be waited for.
    ASSERT_TRUE(test::eventually([&] { return !session->isRunning(); }));
    const std::size_t atEnd = recorder.count();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(recorder.count(), atEnd);
    EXPECT_EQ(logs->messages("Camera"), std::vector<std::string>{c.expectedLog});

    session->stopRunning();  // after the end: nothing more is logged
    EXPECT_EQ(logs->messages("Camera").size(), 1u);
}

// Five buffers leave room for the two frames the test waits for before the stream ends. In the
// error case the log carries the error's message and not its debug text, "device gone".
INSTANTIATE_TEST_SUITE_P(
    Cases, GStreamerCameraSessionEnd,
    ::testing::Values(EndCase{"DeviceError", -1, "Camera session failed: Could not read from resource."},
                      EndCase{"EndOfStream", 5, "Camera session failed: The camera stopped sending video."}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartFailureCase {
    const char* name;
    CameraSourceFactory source;
    const char* expectedLogStart;
};

class GStreamerCameraSessionStartFailure : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(GStreamerCameraSessionStartFailure, LogsAndDoesNotRun) {
    const auto& c = GetParam();
    test::LogCapture logs;
    auto session = sessionOn(c.source);
    FrameRecorder recorder;
    Subscription s = session->addFrameSink(recorder.sink());
    // The result is checked without a wait: startRunning must have found the failure and logged it
    // before it returns.
    session->startRunning();
    EXPECT_FALSE(session->isRunning());
    const auto lines = logs->messages("Camera");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.expectedLogStart)) << lines[0];
    EXPECT_EQ(recorder.count(), 0u);
}

// A factory that gives no element gets the session's own message, while a device that cannot be
// opened is reported in the element's words.
INSTANTIATE_TEST_SUITE_P(
    Cases, GStreamerCameraSessionStartFailure,
    ::testing::Values(
        StartFailureCase{"NoSourceElement", [] { return static_cast<GstElement*>(nullptr); },
                         "Camera session failed: The camera could not be opened."},
        StartFailureCase{"AbsentDeviceNode",
                         [] {
                             ensureGStreamer();
                             GstElement* source = gst_element_factory_make("v4l2src", nullptr);
                             if (source) g_object_set(source, "device", "/dev/quillomere-no-such-camera", nullptr);
                             return source;
                         },
                         "Camera session failed: Cannot identify device '/dev/quillomere-no-such-camera'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::gstreamer
