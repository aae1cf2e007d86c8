/*
 * Tests the real device monitor against a device provider registered inside the process, so that
 * cameras can be connected and removed without hardware. A test fills the shared list and starts
 * the monitor; GStreamer then calls the provider's functions, which turn the entries into devices.
 * The second test goes on through the service and the session manager to frames in two sinks. The
 * provider is registered once for the suite, and cameras must be in the list before the monitor
 * starts.
 */
#include "Platform/GStreamer/GstCameraDeviceMonitor.h"

#include <gtest/gtest.h>

#include <mutex>

#include "Camera/CameraTestSources.h"
#include "Platform/GStreamer/GStreamerCameraService.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Services/CameraSessionManager.h"
#include "Support/TemporaryDirectory.h"

namespace qm::gstreamer {
namespace {

// An in-process device provider standing in for the system's cameras: it lists what the test put in
// `connected` and, like the real providers, posts each of them again as added when it starts.
struct TestCameras {
    // Guards both fields below, which are used by the tests and by functions GStreamer calls.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> connected;  // node path, name
    // Set from start to stop and without a reference, so it is null while no provider runs.
    GstDeviceProvider* provider = nullptr;
};
// The provider's C functions get no pointer to the test, so they reach its cameras through this
// one instance.
TestCameras& cameras() {
    static TestCameras instance;
    return instance;
}

// Called when an element is created from a listed device; this is where the frames in the
// end-to-end test come from. Being live, the source sends them at a camera's pace and not as fast
// as it can.
GstElement* makeTestSource(GstDevice*, const gchar* name) {
    GstElement* source = gst_element_factory_make("videotestsrc", name);
    if (source) g_object_set(source, "is-live", TRUE, nullptr);
    return source;
}

void cameraClassInit(gpointer klass, gpointer) { GST_DEVICE_CLASS(klass)->create_element = &makeTestSource; }

// A type name can be registered only once in a process, so the static keeps the result for later
// calls.
GType testCameraType() {
    static const GType type = g_type_register_static_simple(GST_TYPE_DEVICE, "QmTestCamera", sizeof(GstDeviceClass),
                                                            &cameraClassInit, sizeof(GstDevice), nullptr, GTypeFlags(0));
    return type;
}

GstDevice* makeDevice(const std::string& node, const std::string& name) {
    GstCaps* caps = gst_caps_new_empty_simple("video/x-raw");
    // The monitor's node path comes from "device.path"; the tests find the same string in the
    // listed cameras.
    GstStructure* properties = gst_structure_new("properties", "device.path", G_TYPE_STRING, node.c_str(), nullptr);
    auto* device = GST_DEVICE(g_object_new(testCameraType(), "display-name", name.c_str(), "device-class", "Video/Source",
                                           "caps", caps, "properties", properties, nullptr));
    // The device keeps its own caps and properties, so the ones made here are released.
    gst_caps_unref(caps);
    gst_structure_free(properties);
    return device;
}

GList* probe(GstDeviceProvider*) {
    // Takes the mutex itself, so a caller must not hold it already.
    std::lock_guard lock(cameras().mutex);
    GList* list = nullptr;
    for (const auto& [node, name] : cameras().connected) list = g_list_append(list, makeDevice(node, name));
    return list;
}

// The lock is released before probe is called, since probe locks the same mutex and it is not
// recursive.
gboolean startProvider(GstDeviceProvider* provider) {
    {
        std::lock_guard lock(cameras().mutex);
        cameras().provider = provider;
    }
    GList* listed = probe(provider);
    for (GList* item = listed; item; item = item->next) gst_device_provider_device_add(provider, GST_DEVICE(item->data));
    // Adding a device takes over its floating reference, so only the list's cells are freed and
    // not the devices.
    g_list_free(listed);
    return TRUE;
}

void stopProvider(GstDeviceProvider*) {
    std::lock_guard lock(cameras().mutex);
    cameras().provider = nullptr;
}

void providerClassInit(gpointer klass, gpointer) {
    auto* providerClass = GST_DEVICE_PROVIDER_CLASS(klass);
    providerClass->probe = &probe;
    providerClass->start = &startProvider;
    providerClass->stop = &stopProvider;
    gst_device_provider_class_set_static_metadata(providerClass, "Test cameras", "Source/Video", "Cameras of the tests",
                                                  "Quillomere");
}

// Runs while the plugin is being registered; returning false makes the registration in the suite's
// setup fail.
gboolean registerProvider(GstPlugin* plugin) {
    const GType type = g_type_register_static_simple(GST_TYPE_DEVICE_PROVIDER, "QmTestCameraProvider",
                                                     sizeof(GstDeviceProviderClass), &providerClassInit,
                                                     sizeof(GstDeviceProvider), nullptr, GTypeFlags(0));
    return gst_device_provider_register(plugin, "qmtestcameras", GST_RANK_PRIMARY, type);
}

class GstCameraDeviceMonitorTest : public ::testing::Test {
  protected:
    // Plugins and types belong to the whole process, so this is done once per suite and not per
    // test. GStreamer must be initialised before a plugin can be registered.
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureGStreamer());
        ASSERT_TRUE(gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "qmtestcameras",
                                               "Cameras of the tests", &registerProvider, "1.0", "LGPL", "quillomere",
                                               "quillomere", "https://quillomere.invalid"));
    }
    // Only changes the list. A provider that is already running is not told, so call this before
    // starting the monitor.
    void connect(const std::string& node, const std::string& name) {
        std::lock_guard lock(cameras().mutex);
        cameras().connected.emplace_back(node, name);
    }
    void TearDown() override {
        std::lock_guard lock(cameras().mutex);
        // The list outlives each test object, so a camera left here would appear in the next test.
        cameras().connected.clear();
    }
    std::vector<std::string> listedNodes(const CameraDeviceMonitor& monitor) {
        std::vector<std::string> nodes;
        for (const auto& node : monitor.devices()) nodes.push_back(node.nodePath + " " + node.displayName);
        return nodes;
    }
};

TEST_F(GstCameraDeviceMonitorTest, ACameraPresentAtStartIsListedOnceAndGoesWhenRemoved) {
    connect("/dev/qm-test-video0", "Desk Camera");
    connect("/dev/qm-test-video2", "Room Camera");
    auto monitor = GstCameraDeviceMonitor::start();
    ASSERT_NE(monitor, nullptr);
    // The provider reports each camera twice, from probe and again at start, so a monitor that did
    // not drop repeats would list four entries here.
    EXPECT_EQ(listedNodes(*monitor),
              (std::vector<std::string>{"/dev/qm-test-video0 Desk Camera", "/dev/qm-test-video2 Room Camera"}));

    GstDeviceProvider* provider = nullptr;
    {
        std::lock_guard lock(cameras().mutex);
        provider = cameras().provider;
    }
    ASSERT_NE(provider, nullptr);
    // The returned list holds a reference to each device, hence the full free after the removal.
    GList* devices = gst_device_provider_get_devices(provider);
    ASSERT_NE(devices, nullptr);
    gst_device_provider_device_remove(provider, GST_DEVICE(devices->data));  // the first one is unplugged
    g_list_free_full(devices, gst_object_unref);
    // A removal reaches the monitor as a message, so the shorter list may take a moment to appear.
    EXPECT_TRUE(test::eventually([&] { return monitor->devices().size() == 1; }));
    EXPECT_EQ(listedNodes(*monitor), std::vector<std::string>{"/dev/qm-test-video2 Room Camera"});
}

// The system's path end to end: the monitor lists the camera, the session manager opens it through the
// service, and the frames of its own pipeline reach two previews.
TEST_F(GstCameraDeviceMonitorTest, TheSessionManagerRunsAListedCameraIntoTwoPreviews) {
    test::TemporaryDirectory dir;
    const std::string node = (dir / "video0").string();
    test::writeBytes(node, "");  // a node this process may open
    connect(node, "Desk Camera");
    std::shared_ptr<CameraDeviceMonitor> monitor = GstCameraDeviceMonitor::start();
    // The by-id folder is not created, so the identifier is the node path itself. The access check
    // is left empty, and the service's own check then has to accept the plain file.
    auto service = std::make_shared<GStreamerCameraService>(monitor, GStreamerCameraService::Options{dir / "by-id", {}});
    ASSERT_EQ(service->authorizationStatus(), CameraAuthorizationStatus::authorized);
    ASSERT_EQ(service->discoverDevices(), (std::vector<CameraDevice>{{node, "Desk Camera"}}));

    ManualRunLoop loop;
    auto queue = std::make_shared<ThreadSerialQueue>("morvanta.Quillomere.Camera");
    auto manager = CameraSessionManager::create(loop, service, queue);
    CameraOverlayConfiguration overlay;
    overlay.isEnabled = true;
    overlay.cameraDeviceID = node;
    manager->apply(overlay);
    loop.runUntilIdle();
    // The session is already available here, before running is awaited, so previews can subscribe
    // early.
    ASSERT_NE(manager->captureSession(), nullptr);
    test::FrameRecorder output, preview;
    Subscription a = manager->captureSession()->addFrameSink(output.sink());
    Subscription b = manager->captureSession()->addFrameSink(preview.sink());
    ASSERT_TRUE(loop.waitUntil([&] { return manager->isRunning().get(); }, Milliseconds(5000)));
    EXPECT_EQ(manager->currentDeviceID().get(), node);
    EXPECT_TRUE(output.waitForFrames(3));
    EXPECT_TRUE(preview.waitForFrames(3));

    // Kept by the test so that the session can still be examined after the manager has stopped.
    auto session = manager->captureSession();
    manager->stop();
    // This wait does not pump the loop, so the session has to stop without help from it.
    ASSERT_TRUE(test::eventually([&] { return !session->isRunning(); }));
    const std::size_t atStop = output.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(output.count(), atStop);
}

}  // namespace
}  // namespace qm::gstreamer
