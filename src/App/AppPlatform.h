#pragma once

// AppPlatform: every system service the composition root needs, as the core's interfaces. The
// program fills it with the X11 and Qt implementations (QtAppPlatform); tests fill it with fakes.

#include <cstdint>
#include <memory>
#include <string>

#include "Model/Collator.h"
#include "Platform/ApplicationActivator.h"
#include "Platform/ApplicationEvents.h"
#include "Platform/CameraCaptureService.h"
#include "Platform/FileSystem.h"
#include "Platform/ImageLoader.h"
#include "Platform/Mouse.h"
#include "Platform/ScreenCapturePermissionProbe.h"
#include "Platform/ScreenCaptureService.h"
#include "Platform/Screens.h"
#include "Platform/SystemSettingsOpener.h"
#include "Runtime/RunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/WallClock.h"

namespace qm {

struct AppPlatform {
    RunLoop* loop = nullptr;
    // The capture side's displays, for the core services.
    std::shared_ptr<const Screens> displays;
    // The windowing side's screens, for placing windows; display numbers agree with `displays`.
    std::shared_ptr<const Screens> windowScreens;
    std::shared_ptr<ScreenCaptureService> captureService;
    std::shared_ptr<ScreenCapturePermissionProbe> permissionProbe;
    std::shared_ptr<ApplicationEvents> applicationEvents;
    std::shared_ptr<ApplicationActivator> activator;
    std::shared_ptr<SystemSettingsOpener> settingsOpener;
    std::shared_ptr<CameraCaptureService> cameraService;
    std::shared_ptr<ImageLoader> imageLoader;
    std::shared_ptr<FileSystem> fileSystem;
    std::shared_ptr<const WallClock> wallClock;
    std::shared_ptr<const Collator> collator;
    std::shared_ptr<Mouse> mouse;
    std::shared_ptr<SerialQueue> permissionQueue;
    std::shared_ptr<SerialQueue> sampleQueue;
    std::shared_ptr<SerialQueue> cameraQueue;
    std::int32_t selfProcessID = 0;
    std::string selfBundleIdentifier = "com.morvanta.Quillomere";
};

}  // namespace qm
