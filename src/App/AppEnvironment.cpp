/*
 * Builds the object graph from the platform's interfaces and takes it apart again. The registry
 * comes first because discovery, both view models and the preview panel receive it. The renderer
 * is shared between the capture engine, which takes it at creation, and the output view model. The
 * destructor releases the top of the graph by hand and leaves the services to member destruction.
 */
#include "App/AppEnvironment.h"

#include "App/AppLifecycleController.h"
#include "Platform/Qt/QtScreens.h"
#include "Services/CameraSessionManager.h"
#include "Services/CaptureEngine.h"
#include "Services/CaptureFilterBuilder.h"
#include "Services/OutputRenderer.h"
#include "Services/PermissionManager.h"
#include "Services/PresetStore.h"
#include "Services/ScreenShareDiscoveryService.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/OutputViewModel.h"
#include "Windows/PreviewPanelController.h"

namespace qm {

AppEnvironment::AppEnvironment(AppPlatform platform) : platform_(std::move(platform)) {
    // The loop is dereferenced at once, so the platform must supply one, and it must outlive this
    // object, which holds only a plain pointer to it.
    RunLoop& loop = *platform_.loop;
    windowRegistry = WindowRegistry::create(loop, platform_.activator);
    permissionManager = PermissionManager::create(loop, platform_.permissionProbe, *platform_.applicationEvents,
                                                  platform_.permissionQueue, platform_.settingsOpener);
    presetStore = std::make_shared<PresetStore>(platform_.fileSystem, platform_.imageLoader);
    discoveryService =
        ScreenShareDiscoveryService::create(loop, platform_.captureService, windowRegistry, platform_.displays,
                                            platform_.collator, platform_.selfProcessID, platform_.selfBundleIdentifier);
    filterBuilder = std::make_shared<CaptureFilterBuilder>(platform_.displays);
    outputRenderer = std::make_shared<OutputRenderer>(loop);
    captureEngine = CaptureEngine::create(loop, platform_.captureService, platform_.displays, platform_.imageLoader,
                                          outputRenderer, platform_.sampleQueue);
    cameraSessionManager = CameraSessionManager::create(loop, platform_.cameraService, platform_.cameraQueue);
    mainViewModel = MainViewModel::create(loop, windowRegistry, permissionManager, discoveryService, filterBuilder,
                                          captureEngine, presetStore, platform_.wallClock, platform_.collator);
    // Three arguments are passed as dereferenced pointers, so the permission manager, main view
    // model and engine must already exist here.
    outputViewModel = OutputViewModel::create(loop, windowRegistry, *permissionManager, *mainViewModel,
                                              *captureEngine, outputRenderer, cameraSessionManager);
    // The cast yields null when windowScreens is some other kind of Screens, such as a fake.
    previewPanelController = std::make_unique<PreviewPanelController>(
        loop, windowRegistry, outputViewModel, mainViewModel, notifications,
        std::dynamic_pointer_cast<const QtScreens>(platform_.windowScreens));
    // The static is a weak pointer, so it does not keep the registry alive past its owners.
    AppLifecycleController::sharedWindowRegistry = windowRegistry;
}

AppEnvironment::~AppEnvironment() {
    // The preview panel, then the view models, then the services.
    previewPanelController.reset();
    outputViewModel.reset();
    mainViewModel.reset();
}

}  // namespace qm
