/*
 * Turns the probe's yes or no into the published state on three occasions: at creation, when the
 * application becomes active, and when a request is answered. The first two ask preflight
 * directly. A request runs on the queue and returns through the run loop, so the manager's own
 * members are not touched from the queue.
 */
#include "Services/PermissionManager.h"

#include <string>

namespace qm {

namespace {
ScreenRecordingPermissionState stateFor(bool granted) {
    return granted ? ScreenRecordingPermissionState::granted : ScreenRecordingPermissionState::missing;
}
}  // namespace

std::shared_ptr<PermissionManager> PermissionManager::create(
    RunLoop& loop, std::shared_ptr<ScreenCapturePermissionProbe> probe, ApplicationEvents& applicationEvents,
    std::shared_ptr<SerialQueue> requestQueue, std::shared_ptr<SystemSettingsOpener> settingsOpener) {
    // The constructor is private, out of reach of std::make_shared, hence the plain new.
    std::shared_ptr<PermissionManager> manager(
        new PermissionManager(loop, std::move(probe), std::move(requestQueue), std::move(settingsOpener)));
    std::weak_ptr<PermissionManager> weak = manager;
    // Subscribed here rather than in the constructor, where no shared owner exists yet to take a
    // weak reference from. The weak capture keeps the callback from prolonging the manager's life.
    manager->activeObserver_ = applicationEvents.onDidBecomeActive([weak] {
        if (auto self = weak.lock()) self->state_ = self->checkWithoutAsking();
    });
    manager->state_ = manager->checkWithoutAsking();
    return manager;
}

PermissionManager::PermissionManager(RunLoop& loop, std::shared_ptr<ScreenCapturePermissionProbe> probe,
                                     std::shared_ptr<SerialQueue> requestQueue,
                                     std::shared_ptr<SystemSettingsOpener> settingsOpener)
    : loop_(&loop),
      probe_(std::move(probe)),
      requestQueue_(std::move(requestQueue)),
      settingsOpener_(std::move(settingsOpener)),
      state_(loop, ScreenRecordingPermissionState::checking) {}

ScreenRecordingPermissionState PermissionManager::checkWithoutAsking() const {
    return stateFor(probe_->preflight());
}

void PermissionManager::requestAccess(std::function<void()> completion) {
    std::weak_ptr<PermissionManager> weak = weak_from_this();
    RunLoop* loop = loop_;
    // The probe is shared with the queued work, so the request goes ahead even if the manager dies
    // first. The loop is a plain pointer and has to outlive that work.
    requestQueue_->async([weak, loop, probe = probe_, completion = std::move(completion)]() mutable {
        const bool granted = probe->request();
        loop->postFromAnyThread([weak, granted, completion = std::move(completion)] {
            // Assigned before the completion runs, so a completion that reads the state finds this
            // answer.
            if (auto self = weak.lock()) self->finishRequest(granted);
            if (completion) completion();
        });
    });
}

void PermissionManager::finishRequest(bool granted) {
    logger_.info(std::string("Screen Recording access request completed: ") + (granted ? "true" : "false"));
    state_ = stateFor(granted);
}

void PermissionManager::openSystemSettings() {
    // Whether anything opened is not the manager's concern: the user sees the result.
    if (settingsOpener_) settingsOpener_->openSettings(std::string(kScreenRecordingSettingsAddress));
}

}  // namespace qm
