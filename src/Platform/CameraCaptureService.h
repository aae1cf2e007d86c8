#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image.h"
#include "Runtime/Result.h"
#include "Runtime/Subscription.h"

namespace qm {

enum class CameraAuthorizationStatus { notDetermined, restricted, denied, authorized };

struct CameraDevice {
    std::string uniqueID;       // stable across runs; stored in the overlay settings
    std::string localizedName;  // for display
    bool operator==(const CameraDevice&) const = default;
};

// Receives the frames of a running session on the camera's own thread (BGRA); it must not block.
using CameraFrameSink = std::function<void(const SharedImage& frame)>;

// The camera input of a session.
class CameraInput {
public:
    virtual ~CameraInput() = default;
    virtual const CameraDevice& device() const = 0;
};

// A video output whose frames nobody receives; it keeps the session producing frames.
class CameraOutput {
public:
    virtual ~CameraOutput() = default;
};

// One capture session. Everything runs on the main thread except startRunning and stopRunning,
// which block until the session has started or stopped and run on the camera queue.
class CameraSession {
public:
    virtual ~CameraSession() = default;
    virtual bool canAddInput(const CameraInput& input) const = 0;
    virtual void addInput(std::shared_ptr<CameraInput> input) = 0;
    virtual void removeInput(const std::shared_ptr<CameraInput>& input) = 0;
    virtual bool canAddOutput(const CameraOutput& output) const = 0;
    virtual void addOutput(std::shared_ptr<CameraOutput> output) = 0;
    virtual void removeOutput(const std::shared_ptr<CameraOutput>& output) = 0;
    virtual bool isRunning() const = 0;  // thread-safe
    // Every sink receives every frame, the same shared image for all, until its subscription ends;
    // after the cancel returns the sink is not called again. Thread-safe.
    [[nodiscard]] virtual Subscription addFrameSink(CameraFrameSink sink) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    // Called on any thread when a running session stops by itself (a stream error, a camera
    // unplugged), not after stopRunning. Set before the start.
    virtual void setEndHandler(std::function<void()> handler) = 0;
};

// The camera side of the system. Main thread only, unless stated.
class CameraCaptureService {
public:
    virtual ~CameraCaptureService() = default;

    virtual CameraAuthorizationStatus authorizationStatus() const = 0;
    // Exactly one answer, on any thread, after the user answered when a prompt was needed.
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
    // The connected cameras: built-in ones first, then external ones, in the system's order.
    virtual std::vector<CameraDevice> discoverDevices() const = 0;
    virtual std::optional<CameraDevice> device(const std::string& uniqueID) const = 0;

    virtual std::shared_ptr<CameraSession> makeSession() = 0;  // empty, medium quality
    virtual Result<std::shared_ptr<CameraInput>> makeInput(const CameraDevice& device) = 0;
    virtual std::shared_ptr<CameraOutput> makeDiscardingOutput() = 0;
};

}  // namespace qm
