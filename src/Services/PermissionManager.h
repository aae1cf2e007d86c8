#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "Platform/ApplicationEvents.h"
#include "Platform/ScreenCapturePermissionProbe.h"
#include "Platform/SystemSettingsOpener.h"
#include "Runtime/Logger.h"
#include "Runtime/Published.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/Subscription.h"
#include "Services/ScreenRecordingPermissionState.h"

namespace qm {

// Knows whether the program may record the screen, checks again each time the application becomes
// active, and asks the system when the user wants it to. Main thread only.
class PermissionManager : public std::enable_shared_from_this<PermissionManager> {
  public:
    static constexpr std::string_view kScreenRecordingSettingsAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

    // Checks once before returning, so the state is never checking afterwards. The request queue
    // runs the system's blocking request off the main thread.
    static std::shared_ptr<PermissionManager> create(RunLoop& loop,
                                                     std::shared_ptr<ScreenCapturePermissionProbe> probe,
                                                     ApplicationEvents& applicationEvents,
                                                     std::shared_ptr<SerialQueue> requestQueue,
                                                     std::shared_ptr<SystemSettingsOpener> settingsOpener);
    PermissionManager(const PermissionManager&) = delete;
    PermissionManager& operator=(const PermissionManager&) = delete;

    // Others may assign it too; every assignment is published.
    Published<ScreenRecordingPermissionState>& state() { return state_; }
    const Published<ScreenRecordingPermissionState>& state() const { return state_; }

    // Without asking the user; publishes nothing.
    ScreenRecordingPermissionState checkWithoutAsking() const;
    // Asks the system, then publishes the answer. The completion runs on the main thread afterwards,
    // also when the manager is gone by then. Overlapping requests each apply their own answer.
    void requestAccess(std::function<void()> completion = nullptr);
    void openSystemSettings();

  private:
    PermissionManager(RunLoop& loop, std::shared_ptr<ScreenCapturePermissionProbe> probe,
                      std::shared_ptr<SerialQueue> requestQueue,
                      std::shared_ptr<SystemSettingsOpener> settingsOpener);
    void finishRequest(bool granted);

    RunLoop* loop_;
    Logger logger_{"Permission"};
    std::shared_ptr<ScreenCapturePermissionProbe> probe_;
    std::shared_ptr<SerialQueue> requestQueue_;
    std::shared_ptr<SystemSettingsOpener> settingsOpener_;
    Published<ScreenRecordingPermissionState> state_;
    Subscription activeObserver_;
};

}  // namespace qm
