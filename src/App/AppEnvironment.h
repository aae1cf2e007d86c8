#pragma once

// AppEnvironment: the composition root. It creates one instance of every service and view model,
// in this order, keeps each for the application's life, and last stores the registry in
// AppLifecycleController::sharedWindowRegistry:
//   windowRegistry, permissionManager, presetStore, discoveryService, filterBuilder, outputRenderer,
//   captureEngine, cameraSessionManager, mainViewModel, outputViewModel, previewPanelController.
// Members are declared in creation order so they are destroyed in reverse. Nothing starts
// discovery or capture here.

#include <memory>

#include "App/AppPlatform.h"
#include "Runtime/NotificationCenter.h"

namespace qm {

class CameraSessionManager;
class CaptureEngine;
class CaptureFilterBuilder;
class MainViewModel;
class OutputRenderer;
class OutputViewModel;
class PermissionManager;
class PresetStore;
class PreviewPanelController;
class ScreenShareDiscoveryService;
class WindowRegistry;

class AppEnvironment {
  public:
    explicit AppEnvironment(AppPlatform platform);
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    const AppPlatform& platform() const { return platform_; }

    AppPlatform platform_;
    // The program's notifications (the preview panel posts kClosePopoversNotification; the deck observes).
    NotificationCenter notifications;
    std::shared_ptr<WindowRegistry> windowRegistry;
    std::shared_ptr<PermissionManager> permissionManager;
    std::shared_ptr<PresetStore> presetStore;
    std::shared_ptr<ScreenShareDiscoveryService> discoveryService;
    std::shared_ptr<CaptureFilterBuilder> filterBuilder;
    std::shared_ptr<OutputRenderer> outputRenderer;
    std::shared_ptr<CaptureEngine> captureEngine;
    std::shared_ptr<CameraSessionManager> cameraSessionManager;
    std::shared_ptr<MainViewModel> mainViewModel;
    std::shared_ptr<OutputViewModel> outputViewModel;
    std::unique_ptr<PreviewPanelController> previewPanelController;
};

}  // namespace qm
