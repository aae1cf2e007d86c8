/*
 * Checks the camera service over a fake monitor: which cameras it lists and under what identifier,
 * when access counts as denied, and when it makes an input. The fixture supplies node files, one
 * by-id link and a replaceable access check, so no real camera or permission is involved. Tests
 * fill the monitor first and then query the service, which reads the monitor's current list.
 */
#include "Platform/GStreamer/GStreamerCameraService.h"

#include <gtest/gtest.h>

#include <set>

#include "Camera/CameraTestSources.h"
#include "Camera/FakeCameraDeviceMonitor.h"
#include "Platform/GStreamer/GStreamerCameraInput.h"
#include "Support/TemporaryDirectory.h"

namespace qm::gstreamer {
namespace {

namespace fs = std::filesystem;

// video0 has a by-id link and video2 has none, so one camera is identified by its link and the
// other by its node path.
struct ServiceFixture : ::testing::Test {
    ServiceFixture() {
        test::writeBytes(dir / "dev/video0", "");
        test::writeBytes(dir / "dev/video2", "");
        fs::create_directories(dir / "by-id");
        fs::create_symlink(dir / "dev/video0", dir / "by-id/usb-Maker_Cam-video-index0");
    }
    std::shared_ptr<GStreamerCameraService> service() {
        GStreamerCameraService::Options options;
        options.byIdFolder = dir / "by-id";
        // The check reads `openable` when it is called, so paths may still be added after the
        // service is made. It captures the fixture, which must therefore outlive the service's use
        // of it.
        options.canOpen = [this](const std::string& path) { return openable.count(path) > 0; };
        return std::make_shared<GStreamerCameraService>(monitor, options);
    }
    std::string node(const char* name) const { return (dir / "dev" / name).string(); }

    test::TemporaryDirectory dir;
    std::shared_ptr<test::FakeCameraDeviceMonitor> monitor = std::make_shared<test::FakeCameraDeviceMonitor>();
    std::set<std::string> openable;
};

TEST_F(ServiceFixture, ListsEachCameraOnceInTheSystemsOrderUnderItsStableIdentifier) {
    monitor->add({node("video2"), "Desk Camera", {}});
    monitor->add({node("video0"), "Maker Cam", {}});
    monitor->add({node("video0"), "Maker Cam (PipeWire)", {}});  // the same node from a second provider
    // Three entries give two cameras: the second entry for video0 is dropped, and the name listed
    // first, "Maker Cam", stays.
    const auto devices = service()->discoverDevices();
    const std::vector<CameraDevice> expected{{node("video2"), "Desk Camera"},
                                             {(dir / "by-id/usb-Maker_Cam-video-index0").string(), "Maker Cam"}};
    EXPECT_EQ(devices, expected);
}

TEST_F(ServiceFixture, FindsADeviceByItsIdentifierOnlyWhileConnected) {
    monitor->add({node("video0"), "Maker Cam", {}});
    auto cameras = service();
    const std::string id = (dir / "by-id/usb-Maker_Cam-video-index0").string();
    EXPECT_EQ(cameras->device(id), (CameraDevice{id, "Maker Cam"}));
    EXPECT_EQ(cameras->device(node("video0")), std::nullopt);  // the node path is not its identifier
    // The same service object is asked again after this, so an answer kept from the earlier lookup
    // would fail the test.
    monitor->clear();
    EXPECT_EQ(cameras->device(id), std::nullopt);
}

struct AccessCase {
    const char* name;
    std::vector<const char*> listed;
    std::vector<const char*> openable;
    CameraAuthorizationStatus expected;
};

class ServiceAccess : public ServiceFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(ServiceAccess, DeniedOnlyWhenEveryListedNodeRefusesAccess) {
    const auto& c = GetParam();
    // A name with a colon is used as the path unchanged, such as "libcamera:/base/camera0";
    // "video0" becomes a path under the temporary dev folder.
    for (const char* n : c.listed) monitor->add({std::string(n).find(':') != std::string::npos ? n : node(n), n, {}});
    for (const char* n : c.openable) openable.insert(node(n));
    auto cameras = service();
    EXPECT_EQ(cameras->authorizationStatus(), c.expected);

    int answers = 0;
    bool granted = false;
    // The answer is checked right after the call, so it has to be given before requestAccess
    // returns. Counting the answers catches a callback that is run twice.
    cameras->requestAccess([&](bool g) {
        ++answers;
        granted = g;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(granted, c.expected == CameraAuthorizationStatus::authorized);
}

// Denied takes at least one listed node and none that opens. With video0 and video2 listed,
// opening video2 alone is enough for authorized, and an empty list is authorized too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAccess,
    ::testing::Values(AccessCase{"NoCamera", {}, {}, CameraAuthorizationStatus::authorized},
                      AccessCase{"OneOpens", {"video0", "video2"}, {"video2"}, CameraAuthorizationStatus::authorized},
                      AccessCase{"NoneOpens", {"video0", "video2"}, {}, CameraAuthorizationStatus::denied},
                      // A camera that PipeWire offers without a device node has no node to refuse.
                      AccessCase{"CameraWithoutNode", {"video0", "libcamera:/base/camera0"}, {},
                                 CameraAuthorizationStatus::authorized}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceFixture, MakesAnInputOnlyForAConnectedCamera) {
    monitor->add({node("video2"), "Desk Camera", test::testPatternSource(0xff000000u)});
    auto cameras = service();
    auto input = cameras->makeInput({node("video2"), "Desk Camera"});
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(input.value()->device(), (CameraDevice{node("video2"), "Desk Camera"}));
    auto session = cameras->makeSession();
    EXPECT_TRUE(session->canAddInput(*input.value()));
    auto output = cameras->makeDiscardingOutput();
    EXPECT_TRUE(session->canAddOutput(*output));

    // The file for video0 exists on disk, but the monitor does not list it, and the list decides.
    // The message takes its name from the device passed in.
    auto missing = cameras->makeInput({node("video0"), "Maker Cam"});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "The camera \"Maker Cam\" is not connected.");
}

}  // namespace
}  // namespace qm::gstreamer
