/*
 * Answers questions about cameras from the monitor's current list and makes the parts of a capture
 * session. Listing, lookup by identifier and makeInput() all go through listCameras(), which turns
 * nodes into stored identifiers and drops duplicates. Nothing is cached, so each call sees the
 * cameras connected at that moment, and a device found earlier may be gone by the time its input
 * is made.
 */
#include "Platform/GStreamer/GStreamerCameraService.h"

#include <unistd.h>

#include <algorithm>

#include "Platform/GStreamer/GStreamerCameraInput.h"
#include "Platform/GStreamer/GStreamerCameraSession.h"
#include "Platform/GStreamer/GstCameraDeviceMonitor.h"

namespace qm::gstreamer {

GStreamerCameraService::GStreamerCameraService(std::shared_ptr<CameraDeviceMonitor> monitor, Options options)
    : monitor_(std::move(monitor)), options_(std::move(options)) {
    if (!options_.canOpen) {
        // Both reading and writing must be allowed; a caller may supply another test through the
        // options.
        options_.canOpen = [](const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; };
    }
}

std::shared_ptr<GStreamerCameraService> GStreamerCameraService::createForSystem() {
    // Without a monitor there is no service, so callers must expect null.
    std::shared_ptr<CameraDeviceMonitor> monitor = GstCameraDeviceMonitor::start();
    if (!monitor) return nullptr;
    return std::make_shared<GStreamerCameraService>(std::move(monitor), Options{});
}

std::vector<GStreamerCameraService::ListedCamera> GStreamerCameraService::listCameras() const {
    std::vector<ListedCamera> cameras;
    for (auto& node : monitor_->devices()) {
        std::string id = cameraUniqueID(node.nodePath, options_.byIdFolder);
        // Two providers can list the same node; it is one camera.
        const bool isListed = std::any_of(cameras.begin(), cameras.end(),
                                          [&](const ListedCamera& c) { return c.device.uniqueID == id; });
        // The first listing wins, and with it that provider's name and way of opening the camera.
        if (isListed) continue;
        CameraDevice device{std::move(id), node.displayName};
        // The node is moved last, after its path and name have been read.
        cameras.push_back({std::move(device), std::move(node)});
    }
    return cameras;
}

CameraAuthorizationStatus GStreamerCameraService::authorizationStatus() const {
    const auto nodes = monitor_->devices();
    const bool anyOpens = std::any_of(nodes.begin(), nodes.end(), [&](const CameraDeviceNode& node) {
        // A camera listed by an address that is no file (a PipeWire object) has no node to test.
        return !node.nodePath.starts_with('/') || options_.canOpen(node.nodePath);
    });
    // No camera at all counts as authorized, and one that opens is enough: of two nodes with one
    // refused, the answer is authorized; with both refused, denied.
    return nodes.empty() || anyOpens ? CameraAuthorizationStatus::authorized : CameraAuthorizationStatus::denied;
}

// The completion runs on the calling thread, before this returns.
void GStreamerCameraService::requestAccess(std::function<void(bool granted)> completion) {
    // No prompt exists: the answer is the status as it stands.
    if (completion) completion(authorizationStatus() == CameraAuthorizationStatus::authorized);
}

std::vector<CameraDevice> GStreamerCameraService::discoverDevices() const {
    std::vector<CameraDevice> devices;
    for (auto& camera : listCameras()) devices.push_back(std::move(camera.device));
    return devices;
}

std::optional<CameraDevice> GStreamerCameraService::device(const std::string& uniqueID) const {
    for (auto& camera : listCameras()) {
        if (camera.device.uniqueID == uniqueID) return std::move(camera.device);
    }
    return std::nullopt;
}

std::shared_ptr<CameraSession> GStreamerCameraService::makeSession() {
    return std::make_shared<GStreamerCameraSession>();
}

Result<std::shared_ptr<CameraInput>> GStreamerCameraService::makeInput(const CameraDevice& device) {
    for (auto& camera : listCameras()) {
        if (camera.device.uniqueID != device.uniqueID) continue;
        // A camera that is listed but has no way to open it gets the same error as an absent one.
        if (!camera.node.makeSource) break;
        // The input carries the device as listed now, not the caller's copy, whose name may be out
        // of date.
        return std::shared_ptr<CameraInput>(
            std::make_shared<GStreamerCameraInput>(std::move(camera.device), std::move(camera.node.makeSource)));
    }
    return Error{"The camera \"" + device.localizedName + "\" is not connected."};
}

std::shared_ptr<CameraOutput> GStreamerCameraService::makeDiscardingOutput() {
    return std::make_shared<GStreamerCameraOutput>();
}

}  // namespace qm::gstreamer
