#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/CameraCaptureService.h"

namespace qm {

// What the camera popover asks of the camera service. Main thread.
class CameraAccessPort {
  public:
    virtual ~CameraAccessPort() = default;
    virtual CameraAuthorizationStatus authorizationStatus() const = 0;
    // The answer is handed to the main thread and delivered there exactly once, whatever thread the
    // system answers on, and also when whoever asked is gone.
    virtual void requestAccess(std::function<void(bool granted)> onMainThread) = 0;
    // The connected cameras, in the system's order.
    virtual std::vector<CameraDevice> devices() const = 0;
};

// The port over the program's camera service; answers reach the main thread through Qt's event loop.
class ServiceCameraAccessPort final : public CameraAccessPort {
  public:
    explicit ServiceCameraAccessPort(std::shared_ptr<CameraCaptureService> service)
        : service_(std::move(service)) {}
    CameraAuthorizationStatus authorizationStatus() const override { return service_->authorizationStatus(); }
    void requestAccess(std::function<void(bool granted)> onMainThread) override;
    std::vector<CameraDevice> devices() const override { return service_->discoverDevices(); }

  private:
    std::shared_ptr<CameraCaptureService> service_;
};

}  // namespace qm
