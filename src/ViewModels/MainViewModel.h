#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/CameraOverlayConfiguration.h"
#include "Model/CanvasBackgroundMode.h"
#include "Model/CanvasBackgroundSelection.h"
#include "Model/Collator.h"
#include "Model/OutputContentMode.h"
#include "Model/OutputFrameMode.h"
#include "Model/SharePreset.h"
#include "Model/ShareableApp.h"
#include "Model/ShareableCatalog.h"
#include "Model/ShareableDisplay.h"
#include "Model/ShareableWindow.h"
#include "Model/StreamStatus.h"
#include "Model/VisibilityMode.h"
#include "Model/VisibilityPolicy.h"
#include "Model/WindowIdentity.h"
#include "Runtime/Logger.h"
#include "Runtime/Published.h"
#include "Runtime/RunLoop.h"
#include "Runtime/Subscription.h"
#include "Runtime/Task.h"
#include "Runtime/WallClock.h"
#include "Services/PermissionManager.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/SourceVisibilityState.h"

namespace qm {

class CaptureEngine;
class CaptureFilterBuilder;
class PresetStore;
class ScreenShareDiscoveryService;
class WindowRegistry;

// The session: what the control window shows and edits, mirrored states of the permission, discovery
// and the capture engine, and the two debounced requests every change ends in (a capture update 120 ms
// after the last request, at once while Panic Hide is on; a state save 300 ms after it). Main thread
// only. Views may write the published properties the control window edits directly (policy, Panic
// Hide, always on top, camera overlay, active preset) and then make the requests their change needs.
class MainViewModel : public std::enable_shared_from_this<MainViewModel> {
  public:
    static constexpr Milliseconds kCaptureUpdateDelay{120};
    static constexpr Milliseconds kPersistenceDelay{300};

    // Reads the state file, pushes the canvas appearance and subscribes; starts neither discovery nor
    // capture. The wall clock dates saved presets; the collator orders the source list and folds preset
    // names for the user's locale.
    static std::shared_ptr<MainViewModel> create(
        RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
        std::shared_ptr<PermissionManager> permissionManager,
        std::shared_ptr<ScreenShareDiscoveryService> discoveryService,
        std::shared_ptr<const CaptureFilterBuilder> filterBuilder,
        std::shared_ptr<CaptureEngine> captureEngine, std::shared_ptr<PresetStore> presetStore,
        std::shared_ptr<const WallClock> wallClock, std::shared_ptr<const Collator> collator);
    MainViewModel(const MainViewModel&) = delete;
    MainViewModel& operator=(const MainViewModel&) = delete;
    ~MainViewModel();

    // Published state. Each assignment reaches the subscribers, equal or not. The views write the
    // writable ones directly and then make the requests their change needs; the others change only
    // through the operations below (the display through selectDisplay, "No Display" included).
    Published<VisibilityPolicy>& policy() { return policy_; }
    const Published<VisibilityPolicy>& policy() const { return policy_; }
    const Published<std::optional<std::uint32_t>>& selectedDisplayID() const { return selectedDisplayID_; }
    const Published<std::vector<ShareableDisplay>>& displays() const { return displays_; }
    const Published<std::vector<SharePreset>>& presets() const { return presets_; }
    const Published<ScreenRecordingPermissionState>& permissionState() const { return permissionState_; }
    const Published<StreamStatus>& streamStatus() const { return streamStatus_; }
    const Published<std::optional<std::string>>& discoveryErrorMessage() const {
        return discoveryErrorMessage_;
    }
    const Published<bool>& hasStarted() const { return hasStarted_; }
    Published<bool>& isPanicHidden() { return isPanicHidden_; }
    const Published<bool>& isPanicHidden() const { return isPanicHidden_; }
    Published<bool>& isAlwaysOnTop() { return isAlwaysOnTop_; }
    const Published<bool>& isAlwaysOnTop() const { return isAlwaysOnTop_; }
    const Published<OutputFrameMode>& outputFrameMode() const { return outputFrameMode_; }
    const Published<OutputContentMode>& outputContentMode() const { return outputContentMode_; }
    const Published<CanvasBackgroundSelection>& canvasBackground() const { return canvasBackground_; }
    Published<CameraOverlayConfiguration>& cameraOverlay() { return cameraOverlay_; }
    const Published<CameraOverlayConfiguration>& cameraOverlay() const { return cameraOverlay_; }
    Published<std::optional<std::string>>& activePresetID() { return activePresetID_; }
    const Published<std::optional<std::string>>& activePresetID() const { return activePresetID_; }

    const std::shared_ptr<WindowRegistry>& windowRegistry() const { return windowRegistry_; }
    // The views ask for the permission and open its settings through it.
    const std::shared_ptr<PermissionManager>& permissionManager() const { return permissionManager_; }
    // The clock that dates saved presets, so the views tell how long ago on the same clock.
    const std::shared_ptr<const WallClock>& wallClock() const { return wallClock_; }
    AppListViewModel& appListViewModel() { return *appListViewModel_; }

    // Session and capture updates.
    void start();
    void scheduleCaptureUpdate();
    void schedulePersistence();
    // For the application shell at termination: a save still in its pause is written now.
    void savePendingStateNow();
    void pushCanvasBackground();
    void syncAppList();

    void setVisibilityMode(VisibilityMode mode);
    void setOutputFrameMode(OutputFrameMode mode);
    void setOutputContentMode(OutputContentMode mode);
    void setCanvasBackgroundMode(CanvasBackgroundMode mode);
    // None is the display popover's "No Display": it pauses the output, and the choice holds until the
    // user or a preset picks a display again.
    void selectDisplay(std::optional<std::uint32_t> displayID);
    // False, with the reason logged, when the file cannot be imported.
    bool importCanvasBackground(const std::filesystem::path& source);

    // Sources.
    std::vector<WindowIdentity> windowIdentities(const ShareableApp& app) const;
    bool isAppListed(const ShareableApp& app) const;
    void toggleWindow(const ShareableWindow& window, const ShareableApp& app);
    SourceVisibilityState visibilityState(const ShareableApp& app) const;
    // isAppListed and visibilityState of each application, in order, with the catalog read once for
    // all of them: the source list asks for every card on every sync.
    struct SourceCheck {
        bool isListed = false;
        SourceVisibilityState visibility = SourceVisibilityState::hidden;
    };
    std::vector<SourceCheck> sourceChecks(const std::vector<ShareableApp>& apps) const;
    // sourceSummary and sourceChecks together, on one reading of the catalog.
    struct SourceReading {
        std::string summary;
        std::vector<SourceCheck> checks;
    };
    SourceReading readSources(const std::vector<ShareableApp>& apps) const;

    // Texts of the deck and its popovers, computed on every read.
    std::string selectedDisplayName() const;
    std::string sourceSummary() const;
    std::string ruleCountText() const;
    bool hasRules() const;
    std::optional<std::string> activePresetTitle() const;

    // Presets.
    bool presetMatchesCurrentState(const SharePreset& preset) const;
    std::vector<SharePreset> builtInPresets() const;
    std::vector<SharePreset> customPresets() const;
    void applyPreset(const std::string& id);
    std::optional<std::string> validatePresetName(std::string_view name,
                                                  const std::optional<std::string>& excluding) const;
    std::optional<std::string> createCustomPreset(std::string_view name);
    bool renamePreset(const std::string& id, std::string_view name);
    void deletePreset(const std::string& id);
    void moveCustomPreset(const std::string& id, bool downward);
    void savePreset(const std::string& id);
    void resetPreset(const std::string& id);

  private:
    MainViewModel(RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
                  std::shared_ptr<PermissionManager> permissionManager,
                  std::shared_ptr<ScreenShareDiscoveryService> discoveryService,
                  std::shared_ptr<const CaptureFilterBuilder> filterBuilder,
                  std::shared_ptr<CaptureEngine> captureEngine, std::shared_ptr<PresetStore> presetStore,
                  std::shared_ptr<const WallClock> wallClock, std::shared_ptr<const Collator> collator);

    void bind();
    void permissionStateDidChange(ScreenRecordingPermissionState state);
    void catalogDidChange(const ShareableCatalog& catalog);
    void ensureSelectedDisplay(const std::vector<ShareableDisplay>& displays);
    static Task performCaptureUpdate(std::weak_ptr<MainViewModel> weakSelf, RunLoop& loop);
    static Task performPersistence(std::weak_ptr<MainViewModel> weakSelf, RunLoop& loop);
    void captureUpdate();
    void writeState();
    const ShareableCatalog& currentCatalog() const;
    std::vector<ShareableApp> applicationsOnSelectedDisplay() const;
    static std::vector<WindowIdentity> windowIdentities(const ShareableApp& app, const ShareableApp* entry);
    SourceCheck sourceCheck(const ShareableApp& app, const std::vector<WindowIdentity>& identities) const;
    std::vector<SourceCheck> sourceChecks(const std::vector<ShareableApp>& apps,
                                          const std::vector<ShareableApp>& onDisplay) const;
    static std::string sourceSummary(const std::vector<ShareableApp>& onDisplay);
    const SharePreset* preset(const std::string& id) const;

    RunLoop* loop_;

    Published<VisibilityPolicy> policy_;
    Published<std::optional<std::uint32_t>> selectedDisplayID_;
    Published<std::vector<ShareableDisplay>> displays_;
    Published<std::vector<SharePreset>> presets_;
    Published<ScreenRecordingPermissionState> permissionState_;
    Published<StreamStatus> streamStatus_;
    Published<std::optional<std::string>> discoveryErrorMessage_;
    Published<bool> hasStarted_;
    Published<bool> isPanicHidden_;
    Published<bool> isAlwaysOnTop_;
    Published<OutputFrameMode> outputFrameMode_;
    Published<OutputContentMode> outputContentMode_;
    Published<CanvasBackgroundSelection> canvasBackground_;
    Published<CameraOverlayConfiguration> cameraOverlay_;
    Published<std::optional<std::string>> activePresetID_;

    std::shared_ptr<WindowRegistry> windowRegistry_;
    std::shared_ptr<AppListViewModel> appListViewModel_;
    Logger logger_{"MainViewModel"};
    std::shared_ptr<PermissionManager> permissionManager_;
    std::shared_ptr<ScreenShareDiscoveryService> discoveryService_;
    std::shared_ptr<const CaptureFilterBuilder> filterBuilder_;
    std::shared_ptr<CaptureEngine> captureEngine_;
    std::shared_ptr<PresetStore> presetStore_;
    std::shared_ptr<const WallClock> wallClock_;
    std::shared_ptr<const Collator> collator_;
    SubscriptionBag cancellables_;
    Task captureUpdateTask_;
    Task persistenceTask_;
    // Set by "No Display"; while set, a catalog does not pick the first display for the user.
    bool isNoDisplayChosen_ = false;
};

}  // namespace qm
