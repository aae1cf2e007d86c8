/*
 * Joins the permission, discovery, saved state and capture engine into one session. Reports from
 * the services arrive through the subscriptions made in bind and are mirrored into published
 * properties; a new catalog also settles the selected display and refills the source list. User
 * edits go through the setters, which change a property first and then request what depends on it.
 * Requests end in captureUpdate, which turns the current properties into a plan or a blank output,
 * and in writeState, which saves them. Both normally wait out a pause, and a newer request
 * replaces a waiting one.
 */
#include "ViewModels/MainViewModel.h"

#include <utility>

#include "Model/PersistedAppState.h"
#include "Services/CaptureEngine.h"
#include "Services/CaptureFilterBuilder.h"
#include "Services/PresetStore.h"
#include "Services/ScreenShareDiscoveryService.h"
#include "Services/WindowRegistry.h"

namespace qm {

std::shared_ptr<MainViewModel> MainViewModel::create(
    RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
    std::shared_ptr<PermissionManager> permissionManager,
    std::shared_ptr<ScreenShareDiscoveryService> discoveryService,
    std::shared_ptr<const CaptureFilterBuilder> filterBuilder, std::shared_ptr<CaptureEngine> captureEngine,
    std::shared_ptr<PresetStore> presetStore, std::shared_ptr<const WallClock> wallClock,
    std::shared_ptr<const Collator> collator) {
    std::shared_ptr<MainViewModel> model(
        new MainViewModel(loop, std::move(windowRegistry), std::move(permissionManager),
                          std::move(discoveryService), std::move(filterBuilder), std::move(captureEngine),
                          std::move(presetStore), std::move(wallClock), std::move(collator)));
    model->pushCanvasBackground();
    // Binding has to wait until the shared pointer owns the model: inside the constructor
    // weak_from_this() would be empty and every handler would do nothing.
    model->bind();
    return model;
}

MainViewModel::MainViewModel(RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
                             std::shared_ptr<PermissionManager> permissionManager,
                             std::shared_ptr<ScreenShareDiscoveryService> discoveryService,
                             std::shared_ptr<const CaptureFilterBuilder> filterBuilder,
                             std::shared_ptr<CaptureEngine> captureEngine,
                             std::shared_ptr<PresetStore> presetStore,
                             std::shared_ptr<const WallClock> wallClock,
                             std::shared_ptr<const Collator> collator)
    : loop_(&loop),
      policy_(loop, {}),
      selectedDisplayID_(loop, std::nullopt),
      displays_(loop, {}),
      presets_(loop, {}),
      permissionState_(loop, ScreenRecordingPermissionState::checking),
      streamStatus_(loop, StreamStatus::idle()),
      discoveryErrorMessage_(loop, std::nullopt),
      hasStarted_(loop, false),
      isPanicHidden_(loop, false),
      isAlwaysOnTop_(loop, true),
      outputFrameMode_(loop, OutputFrameMode::screen),
      outputContentMode_(loop, OutputContentMode::sanitized),
      canvasBackground_(loop, {}),
      cameraOverlay_(loop, {}),
      activePresetID_(loop, std::nullopt),
      windowRegistry_(std::move(windowRegistry)),
      appListViewModel_(std::make_shared<AppListViewModel>(loop)),
      permissionManager_(std::move(permissionManager)),
      discoveryService_(std::move(discoveryService)),
      filterBuilder_(std::move(filterBuilder)),
      captureEngine_(std::move(captureEngine)),
      presetStore_(std::move(presetStore)),
      wallClock_(std::move(wallClock)),
      collator_(std::move(collator)) {
    // Nobody subscribes yet, so these assignments reach no one.
    const PersistedAppState state = presetStore_->loadState();
    policy_.set(state.policy);
    selectedDisplayID_.set(state.selectedDisplayID);
    presets_.set(state.presets);
    // The mirrors begin with the services' present values, so a view reading them before the first
    // report does not see the placeholders from the initializer list.
    permissionState_.set(permissionManager_->state().get());
    streamStatus_.set(captureEngine_->streamStatus().get());
    isAlwaysOnTop_.set(state.isAlwaysOnTop);
    outputFrameMode_.set(state.outputFrameMode);
    outputContentMode_.set(state.outputContentMode);
    canvasBackground_.set(state.canvasBackground);
    cameraOverlay_.set(state.cameraOverlay);
}

// A save still in its pause is dropped here, so savePendingStateNow has to run earlier if it is to
// be kept.
MainViewModel::~MainViewModel() {
    captureUpdateTask_.cancel();
    persistenceTask_.cancel();
}

// The model owns these subscriptions, so the handlers hold it weakly; a strong pointer would let
// the model keep itself alive.
void MainViewModel::bind() {
    std::weak_ptr<MainViewModel> weakSelf = weak_from_this();
    cancellables_.push_back(
        permissionManager_->state().subscribe([weakSelf](const ScreenRecordingPermissionState& state) {
            if (auto self = weakSelf.lock()) self->permissionStateDidChange(state);
        }));
    cancellables_.push_back(
        discoveryService_->catalog().subscribe([weakSelf](const ShareableCatalog& catalog) {
            if (auto self = weakSelf.lock()) self->catalogDidChange(catalog);
        }));
    cancellables_.push_back(discoveryService_->lastErrorMessage().subscribe(
        [weakSelf](const std::optional<std::string>& message) {
            if (auto self = weakSelf.lock()) self->discoveryErrorMessage_.set(message);
        }));
    cancellables_.push_back(captureEngine_->streamStatus().subscribe([weakSelf](const StreamStatus& status) {
        if (auto self = weakSelf.lock()) self->streamStatus_.set(status);
    }));
}

void MainViewModel::start() {
    if (hasStarted_.get()) return;
    // Set before the permission is published, because permissionStateDidChange only mirrors the
    // state until the session has started.
    hasStarted_.set(true);
    // Published even when unchanged, so permissionStateDidChange sees it on a later turn.
    permissionManager_->state().set(permissionManager_->checkWithoutAsking());
    if (permissionManager_->state().get() == ScreenRecordingPermissionState::granted) {
        // The later permission report asks for this again, which is harmless because a running
        // refresh loop is not started twice.
        discoveryService_->startAutoRefresh();
    } else {
        scheduleCaptureUpdate();
    }
}

// Granted starts discovery and missing stops it, while checking leaves it as it is. An update is
// requested in each case once the session has started.
void MainViewModel::permissionStateDidChange(ScreenRecordingPermissionState state) {
    permissionState_.set(state);
    if (!hasStarted_.get()) return;
    if (state == ScreenRecordingPermissionState::granted) {
        discoveryService_->startAutoRefresh();
    } else if (state == ScreenRecordingPermissionState::missing) {
        discoveryService_->stop();
    }
    scheduleCaptureUpdate();
}

void MainViewModel::catalogDidChange(const ShareableCatalog& catalog) {
    displays_.set(catalog.displays());
    // The display must be settled before the list is filled, since the list holds only
    // applications on the selected display.
    ensureSelectedDisplay(catalog.displays());
    syncAppList();
    pushCanvasBackground();
    if (hasStarted_.get()) scheduleCaptureUpdate();
}

// Keeps the selection while its display is present and otherwise falls back to the first: with
// displays 1 and 2, a selection of 2 stays and a selection of 5 becomes 1. The fallback requests
// no save itself; it reaches the state file with the next save that another change requests.
void MainViewModel::ensureSelectedDisplay(const std::vector<ShareableDisplay>& displays) {
    // An empty list says nothing about the displays (launch, a failed refresh, discovery stopped):
    // keeping the choice lets the saved display come back and keeps a hiccup from switching screens.
    if (displays.empty()) return;
    const auto& selected = selectedDisplayID_.get();
    if (!selected) {
        if (!isNoDisplayChosen_) selectedDisplayID_.set(displays.front().id);
        return;
    }
    for (const auto& display : displays) {
        if (display.id == *selected) return;
    }
    selectedDisplayID_.set(displays.front().id);
}

// The list works on copies of the applications and the policy, so a change to the policy, the
// display or the catalog shows there only after this call.
void MainViewModel::syncAppList() {
    appListViewModel_->allApplications = applicationsOnSelectedDisplay();
    appListViewModel_->policy = policy_.get();
    appListViewModel_->applyFilter();
}

void MainViewModel::pushCanvasBackground() {
    const auto& background = canvasBackground_.get();
    captureEngine_->applyCanvasAppearance(outputContentMode_.get(), background.mode,
                                          presetStore_->canvasBackgroundURL(background.imageRelativePath));
}

void MainViewModel::scheduleCaptureUpdate() {
    // Panic Hide must blank at once: the pause exists to fold a burst of changes into one new plan,
    // and while hidden every update ends in the same blank, so it runs now.
    if (isPanicHidden_.get()) {
        // The waiting update is cancelled because the one run here already covers it.
        captureUpdateTask_.cancel();
        captureUpdate();
        return;
    }
    // Assigning the new task replaces the waiting one and restarts the pause: requests at 0, 50
    // and 100 ms lead to one update at 220 ms.
    captureUpdateTask_ = performCaptureUpdate(weak_from_this(), *loop_);
}

void MainViewModel::schedulePersistence() { persistenceTask_ = performPersistence(weak_from_this(), *loop_); }

// An inactive task means no save is waiting, so nothing is written. Cancelling first keeps the
// same save from being written a second time after its pause.
void MainViewModel::savePendingStateNow() {
    if (!persistenceTask_.isActive()) return;
    persistenceTask_.cancel();
    writeState();
}

// Static, with the model passed weakly, so that a waiting update does not prolong the model's
// life. The loop is held by reference across the wait and must outlive the task.
Task MainViewModel::performCaptureUpdate(std::weak_ptr<MainViewModel> weakSelf, RunLoop& loop) {
    if (weakSelf.expired()) co_return;
    const bool ranOut = co_await sleepFor(loop, kCaptureUpdateDelay);
    // False means the pause was cut short by cancellation, so this request must leave no trace.
    if (!ranOut) co_return;
    // Past its pause the update runs to its end; the engine lets the newest request win.
    if (auto self = weakSelf.lock()) self->captureUpdate();
}

Task MainViewModel::performPersistence(std::weak_ptr<MainViewModel> weakSelf, RunLoop& loop) {
    if (weakSelf.expired()) co_return;
    const bool ranOut = co_await sleepFor(loop, kPersistenceDelay);
    if (!ranOut) co_return;
    if (auto self = weakSelf.lock()) self->writeState();
}

// Reads every input when it runs rather than when it was requested, so one update covers all
// changes made during the pause. While the permission is still being checked the engine is left
// alone; without the permission the output is blanked and no plan is built.
void MainViewModel::captureUpdate() {
    switch (permissionState_.get()) {
        case ScreenRecordingPermissionState::checking:
            return;
        case ScreenRecordingPermissionState::missing:
            captureEngine_->blank(OutputBlankReason::permissionMissing);
            return;
        case ScreenRecordingPermissionState::granted:
            break;
    }
    CaptureBuildResult result =
        filterBuilder_->build(policy_.get(), selectedDisplayID_.get(), currentCatalog(), isPanicHidden_.get(),
                              outputFrameMode_.get(), outputContentMode_.get());
    if (const CapturePlan* plan = result.plan()) {
        captureEngine_->apply(*plan);
    } else {
        // A result without a plan carries the reason for blanking, which this dereference relies
        // on.
        captureEngine_->blank(*result.blankReason());
    }
}

// Gathers the values the constructor restores; a setting added to one belongs in the other. Panic
// Hide and the active preset are left out, so each new session begins unhidden and with no active
// preset.
void MainViewModel::writeState() {
    PersistedAppState state;
    state.policy = policy_.get();
    state.selectedDisplayID = selectedDisplayID_.get();
    state.presets = presets_.get();
    state.isAlwaysOnTop = isAlwaysOnTop_.get();
    state.outputFrameMode = outputFrameMode_.get();
    state.outputContentMode = outputContentMode_.get();
    state.canvasBackground = canvasBackground_.get();
    state.cameraOverlay = cameraOverlay_.get();
    presetStore_->saveState(state);
}

// Refers to the discovery service's own value, which a later refresh replaces, so the reference
// should not be kept beyond the current turn.
const ShareableCatalog& MainViewModel::currentCatalog() const { return discoveryService_->catalog().get(); }

std::vector<ShareableApp> MainViewModel::applicationsOnSelectedDisplay() const {
    return currentCatalog().applications(selectedDisplayID_.get(), *collator_);
}

void MainViewModel::setVisibilityMode(VisibilityMode mode) {
    if (policy_.get().mode == mode) return;
    // The policy is edited as a copy and assigned whole, so subscribers are notified once with the
    // finished value.
    VisibilityPolicy policy = policy_.get();
    policy.mode = mode;
    policy_.set(std::move(policy));
    syncAppList();
    scheduleCaptureUpdate();
    schedulePersistence();
}

void MainViewModel::setOutputFrameMode(OutputFrameMode mode) {
    // Choosing the current mode again returns early, so it neither notifies subscribers nor
    // restarts the two pauses.
    if (outputFrameMode_.get() == mode) return;
    outputFrameMode_.set(mode);
    scheduleCaptureUpdate();
    schedulePersistence();
}

void MainViewModel::setOutputContentMode(OutputContentMode mode) {
    if (outputContentMode_.get() == mode) return;
    outputContentMode_.set(mode);
    // The content mode is part of the canvas appearance as well as of the capture plan, so the
    // engine gets the appearance at once and the plan after the pause.
    pushCanvasBackground();
    scheduleCaptureUpdate();
    schedulePersistence();
}

// The background is not an input of the filter builder, so it goes straight to the engine and no
// capture update is needed.
void MainViewModel::setCanvasBackgroundMode(CanvasBackgroundMode mode) {
    if (canvasBackground_.get().mode == mode) return;
    CanvasBackgroundSelection background = canvasBackground_.get();
    background.mode = mode;
    canvasBackground_.set(std::move(background));
    pushCanvasBackground();
    schedulePersistence();
}

void MainViewModel::selectDisplay(std::optional<std::uint32_t> displayID) {
    // The choice itself is remembered even when it repeats the selection (none while none was
    // picked automatically): only "No Display" keeps a later catalog from choosing for the user.
    isNoDisplayChosen_ = !displayID.has_value();
    if (selectedDisplayID_.get() == displayID) return;
    // The selection must change before the list is synced, because the applications are looked up
    // by the selected display.
    selectedDisplayID_.set(displayID);
    syncAppList();
    pushCanvasBackground();
    scheduleCaptureUpdate();
    schedulePersistence();
}

// A failed import leaves the present background, the engine and the saved state untouched. A
// successful one replaces the whole selection, mode included, without comparing it to the old one.
bool MainViewModel::importCanvasBackground(const std::filesystem::path& source) {
    Result<CanvasBackgroundSelection> imported = presetStore_->importCanvasBackground(source);
    if (!imported) {
        logger_.error("Importing canvas background failed: " + imported.error().message);
        return false;
    }
    canvasBackground_.set(std::move(imported).value());
    pushCanvasBackground();
    schedulePersistence();
    return true;
}

}  // namespace qm
