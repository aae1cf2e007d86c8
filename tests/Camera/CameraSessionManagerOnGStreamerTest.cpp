/*
 * Drives the session manager over the real GStreamer service and checks what it publishes when a
 * camera fails to start, runs, or ends by itself. A test applies an overlay configuration and then
 * pumps the manual loop until the published values change, because the camera work goes through a
 * queue of its own. The captured "Camera" log lines are checked beside those values, since they
 * show which failures were reported and how often.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Camera/CameraTestSources.h"
#include "Camera/FakeCameraDeviceMonitor.h"
#include "Platform/GStreamer/GStreamerCameraService.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Services/CameraSessionManager.h"
#include "Support/LogCapture.h"

namespace qm::gstreamer {
namespace {

// The three colour channels differ (20, 40, c0), so a swapped channel order would fail the exact
// pixel check.
constexpr std::uint32_t kBlue = 0xff2040c0u;

// Making the element succeeds although the path does not exist: v4l2src opens its device only on a
// state change, so the failure comes when the session starts.
GstElement* absentDeviceNode() {
    ensureGStreamer();
    GstElement* source = gst_element_factory_make("v4l2src", nullptr);
    if (source) g_object_set(source, "device", "/dev/quillomere-no-such-camera", nullptr);
    return source;
}

// The manager over the real camera service and a real camera thread; the cameras are test sources.
struct ManagerOnGStreamer : ::testing::Test {
    ManagerOnGStreamer() {
        // Paths that are no files: the access check has no node to refuse.
        monitor->add({"test:working", "Working Camera", test::testPatternSource(kBlue)});
        monitor->add({"test:broken", "Broken Camera", &absentDeviceNode});
        // Sends a second of video, then ends as an unplugged camera's stream does.
        monitor->add({"test:brief", "Brief Camera", test::testPatternSource(kBlue, {}, 30)});
    }
    CameraOverlayConfiguration overlay(const std::string& id) const {
        CameraOverlayConfiguration configuration;
        configuration.isEnabled = true;
        configuration.cameraDeviceID = id;
        return configuration;
    }
    std::size_t cameraLines() { return logs->messages("Camera").size(); }

    // Members are destroyed in reverse order: the fixture lets go of the manager before the loop
    // it was created with, and the log capture goes last.
    test::LogCapture logs;
    ManualRunLoop loop;
    std::shared_ptr<test::FakeCameraDeviceMonitor> monitor = std::make_shared<test::FakeCameraDeviceMonitor>();
    std::shared_ptr<GStreamerCameraService> service =
        std::make_shared<GStreamerCameraService>(monitor, GStreamerCameraService::Options{});
    std::shared_ptr<CameraSessionManager> manager =
        CameraSessionManager::create(loop, service, std::make_shared<ThreadSerialQueue>("camera"));
};

TEST_F(ManagerOnGStreamer, ACameraThatCannotStartIsNeverPublishedAsRunning) {
    manager->apply(overlay("test:broken"));
    // The session says why; the manager says the overlay has no camera.
    ASSERT_TRUE(loop.waitUntil([&] { return cameraLines() >= 2 || manager->isRunning().get(); },
                               Milliseconds(10000)));
    // Runs whatever is still posted before the lines are copied, so a late third line or a late
    // change to running would be caught.
    loop.runUntilIdle();
    const auto lines = logs->messages("Camera");
    ASSERT_EQ(lines.size(), 2u);
    // Only the start is compared, as the rest of the text comes from the GStreamer element.
    EXPECT_TRUE(lines[0].starts_with("Camera session failed: Cannot identify device")) << lines[0];
    EXPECT_EQ(lines[1], "Camera session failed: The camera did not start.");
    EXPECT_FALSE(manager->isRunning().get());
    EXPECT_EQ(manager->currentDeviceID().get(), std::nullopt);
    EXPECT_EQ(manager->captureSession(), nullptr);

    // Nothing of the failure stays in the way of the next camera.
    manager->apply(overlay("test:working"));
    ASSERT_TRUE(loop.waitUntil([&] { return manager->isRunning().get(); }, Milliseconds(10000)));
    EXPECT_EQ(manager->currentDeviceID().get(), "test:working");
    ASSERT_NE(manager->captureSession(), nullptr);
    test::FrameRecorder recorder;
    Subscription s = manager->captureSession()->addFrameSink(recorder.sink());
    // This blocks the test's thread without pumping the loop, so frames have to arrive on another
    // thread.
    ASSERT_TRUE(recorder.waitForFrames(2));
    EXPECT_EQ(recorder.frames()[0]->pixel(10, 10), kBlue);
    EXPECT_EQ(logs->messages("Camera").size(), 2u);
}

TEST_F(ManagerOnGStreamer, AStreamThatEndsByItselfStopsTheOverlaysCamera) {
    manager->apply(overlay("test:brief"));
    // Running has to be seen first: a manager that has not started yet would satisfy the next wait
    // at once.
    ASSERT_TRUE(loop.waitUntil([&] { return manager->isRunning().get(); }, Milliseconds(10000)));
    ASSERT_TRUE(loop.waitUntil([&] { return !manager->isRunning().get(); }, Milliseconds(10000)))
        << "the manager still says the camera runs after its stream ended";
    EXPECT_EQ(manager->currentDeviceID().get(), std::nullopt);
    EXPECT_EQ(manager->captureSession(), nullptr);
    EXPECT_EQ(logs->messages("Camera"), std::vector<std::string>{"Camera session failed: The camera stopped sending video."});
}

}  // namespace
}  // namespace qm::gstreamer
