#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "Platform/CameraCaptureService.h"
#include "Platform/GStreamer/CameraDeviceMonitor.h"
#include "Platform/GStreamer/CameraUniqueID.h"

namespace qm::gstreamer {

// The camera side of the system on GStreamer. There is no camera permission to ask for on Linux:
// access is authorised unless every listed device node refuses to be read and written (a hint only:
// a node can pass and still fail to open, which the session then reports).
class GStreamerCameraService final : public CameraCaptureService {
  public:
    // Whether this process may read and write a device node.
    using NodeAccess = std::function<bool(const std::string& nodePath)>;

    struct Options {
        std::filesystem::path byIdFolder = kCameraByIdFolder;
        NodeAccess canOpen;  // access(R_OK | W_OK) when empty
    };

    GStreamerCameraService(std::shared_ptr<CameraDeviceMonitor> monitor, Options options);
    // The system's cameras; null when GStreamer cannot be set up.
    static std::shared_ptr<GStreamerCameraService> createForSystem();

    CameraAuthorizationStatus authorizationStatus() const override;
    // Answers at once, on the calling thread.
    void requestAccess(std::function<void(bool granted)> completion) override;
    std::vector<CameraDevice> discoverDevices() const override;
    std::optional<CameraDevice> device(const std::string& uniqueID) const override;
    std::shared_ptr<CameraSession> makeSession() override;
    Result<std::shared_ptr<CameraInput>> makeInput(const CameraDevice& device) override;
    std::shared_ptr<CameraOutput> makeDiscardingOutput() override;

  private:
    struct ListedCamera {
        CameraDevice device;
        CameraDeviceNode node;
    };
    std::vector<ListedCamera> listCameras() const;

    std::shared_ptr<CameraDeviceMonitor> monitor_;
    Options options_;
};

}  // namespace qm::gstreamer
