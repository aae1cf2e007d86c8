#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/GStreamer/CameraDeviceMonitor.h"
#include "Platform/GStreamer/GstPointers.h"

namespace qm::gstreamer {

// The system's cameras through a GStreamer device monitor for video sources, kept up to date from its
// device-added and device-removed messages as they are posted (no main loop needed).
class GstCameraDeviceMonitor final : public CameraDeviceMonitor {
  public:
    // Null when GStreamer cannot be set up.
    static std::unique_ptr<GstCameraDeviceMonitor> start();
    ~GstCameraDeviceMonitor() override;
    GstCameraDeviceMonitor(const GstCameraDeviceMonitor&) = delete;
    GstCameraDeviceMonitor& operator=(const GstCameraDeviceMonitor&) = delete;

    std::vector<CameraDeviceNode> devices() const override;

    // The node of a listed device; none for a device without any address.
    static std::optional<CameraDeviceNode> nodeOf(GstDevice* device);

  private:
    GstCameraDeviceMonitor();
    static GstBusSyncReply onMessage(GstBus* bus, GstMessage* message, gpointer self);
    // A device present at start arrives both from the first listing and as device-added: it is kept once.
    void add(GstDevice* device);
    void remove(GstDevice* device);

    GstObjectPtr<GstDeviceMonitor> monitor_;
    GstObjectPtr<GstBus> bus_;
    bool isStarted_ = false;
    mutable std::mutex mutex_;
    std::vector<CameraDeviceNode> nodes_;
};

}  // namespace qm::gstreamer
