/*
 * Checks how a camera's identifier is chosen: a by-id link that leads to its node if there is one,
 * otherwise the path as given. A case builds a temporary tree of two empty node files and some
 * links, asks once, and compares the resulting path.
 */
#include "Platform/GStreamer/CameraUniqueID.h"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.h"

namespace qm::gstreamer {
namespace {

namespace fs = std::filesystem;

// Links in by-id, each named and pointing at a path relative to the folder of nodes ("" : none).
struct IdCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;
    bool hasByIdFolder;
    const char* node;
    const char* expected;  // relative to by-id when it starts with "by-id/", else to the nodes
};

class CameraUniqueIDTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(CameraUniqueIDTest, ChoosesTheStableLinkElseTheNode) {
    const IdCase& c = GetParam();
    test::TemporaryDirectory dir;
    const fs::path nodes = dir / "dev";
    const fs::path byId = dir / "by-id";
    test::writeBytes(nodes / "video0", "");
    // A second real node lets a link lead to the wrong camera. video7 and video9 are not created,
    // so they serve as the absent node and the dangling target.
    test::writeBytes(nodes / "video2", "");
    if (c.hasByIdFolder) fs::create_directories(byId);
    // Links as udev makes them: relative, "../../video0".
    for (auto [link, target] : c.links) fs::create_symlink(fs::path("../dev") / target, byId / link);

    const std::string id = cameraUniqueID((nodes / c.node).string(), byId);
    const std::string expected(c.expected);
    // "by-id/usb-A-video-index0" loses its first six characters and is joined to the link folder;
    // "video0" is joined to the folder of nodes.
    const fs::path expectedPath =
        expected.starts_with("by-id/") ? byId / expected.substr(6) : nodes / expected;
    EXPECT_EQ(id, expectedPath.string());
}

// The case with several links creates B before A, so taking the first one created would give the
// wrong answer. A and B both lead to video0, and A wins by name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraUniqueIDTest,
    ::testing::Values(
        IdCase{"LinkToTheNode", {{"usb-Maker_Cam_123-video-index0", "video0"}}, true, "video0",
               "by-id/usb-Maker_Cam_123-video-index0"},
        IdCase{"NoByIdFolder", {}, false, "video0", "video0"},
        IdCase{"OnlyLinksToOtherNodes", {{"usb-Other-video-index0", "video2"}}, true, "video0", "video0"},
        IdCase{"DanglingLinkIgnored", {{"usb-Gone-video-index0", "video9"}}, true, "video0", "video0"},
        IdCase{"SeveralLinksTakeTheFirstByName",
               {{"usb-B-video-index0", "video0"}, {"usb-A-video-index0", "video0"}, {"usb-C-video-index0", "video2"}},
               true, "video0", "by-id/usb-A-video-index0"},
        IdCase{"AbsentNodeKeepsItsPath", {{"usb-X-video-index0", "video0"}}, true, "video7", "video7"}),
    [](const auto& info) { return std::string(info.param.name); });

// The identifier comes back unchanged, even though the link folder does not exist either.
TEST(CameraUniqueID, AnAddressThatIsNoFileIsItsOwnIdentifier) {
    EXPECT_EQ(cameraUniqueID("libcamera:/base/camera0", "/nonexistent/by-id"), "libcamera:/base/camera0");
}

}  // namespace
}  // namespace qm::gstreamer
