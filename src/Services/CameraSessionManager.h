#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Model/CameraOverlayConfiguration.h"
#include "Platform/CameraCaptureService.h"
#include "Runtime/Logger.h"
#include "Runtime/Published.h"
#include "Runtime/SerialQueue.h"

namespace qm {

// Runs the camera session behind the camera overlay: at most one session, with the camera that the
// overlay names. Main thread only; the blocking start and stop of a session run on the camera queue.
//
// Overlapping requests: the newest one wins. Every stop or start with another camera makes a set-up
// still in progress stale; a stale set-up publishes nothing, and a session it already stored is
// stopped behind its own start on the camera queue. A request for the camera being set up joins that
// set-up, so a burst of settings changes opens the camera once. A session whose start returns without
// running is never published as running.
class CameraSessionManager : public std::enable_shared_from_this<CameraSessionManager> {
  public:
    static std::shared_ptr<CameraSessionManager> create(RunLoop& loop,
                                                        std::shared_ptr<CameraCaptureService> service,
                                                        std::shared_ptr<SerialQueue> cameraQueue);
    CameraSessionManager(const CameraSessionManager&) = delete;
    CameraSessionManager& operator=(const CameraSessionManager&) = delete;
    // Stops a stored session on the camera queue; publishes nothing.
    ~CameraSessionManager();

    // Starts, keeps or stops the session to match the settings.
    void apply(const CameraOverlayConfiguration& configuration);
    void start(const std::optional<std::string>& deviceID);
    // Stops and drops the current session at once, and publishes the stopped state every time.
    void stop();

    // Set together: true with the camera's identifier once a session runs, false with none otherwise.
    const Published<bool>& isRunning() const { return isRunning_; }
    const Published<std::optional<std::string>>& currentDeviceID() const { return currentDeviceID_; }
    // The session the overlay views show; stored before it has started running.
    const std::shared_ptr<CameraSession>& captureSession() const { return captureSession_; }

  private:
    CameraSessionManager(RunLoop& loop, std::shared_ptr<CameraCaptureService> service,
                         std::shared_ptr<SerialQueue> cameraQueue);
    void startSession(const std::string& deviceID);
    void continueSetup(std::uint64_t generation, const std::string& deviceID, bool isGranted);
    void sessionDidStart(std::uint64_t generation, const std::string& deviceID, bool isRunning);
    // The session stopped by itself: it is dropped and the stopped state published, so the overlay
    // does not show a camera that sends nothing; the next apply opens the camera again.
    void sessionDidEnd(std::uint64_t generation);
    // Ends the set-up with nothing stored and nothing published.
    void failSetup(const std::string& message);
    // A stored session whose start did not make it run: logged, closed and dropped, nothing published.
    void failStart();

    RunLoop* loop_;
    Logger logger_{"Camera"};
    std::shared_ptr<CameraCaptureService> service_;
    std::shared_ptr<SerialQueue> cameraQueue_;
    Published<bool> isRunning_;
    Published<std::optional<std::string>> currentDeviceID_;
    std::shared_ptr<CameraSession> captureSession_;
    std::shared_ptr<CameraInput> currentInput_;
    std::shared_ptr<CameraOutput> dummyOutput_;
    // Bumped by every stop; a set-up that finds another value after a wait is stale.
    std::uint64_t generation_ = 0;
    std::optional<std::string> settingUpDeviceID_;
};

}  // namespace qm
