/*
 * Chooses the concrete class behind each interface in AppPlatform and owns the run loop they work
 * with. The loop is built first because the capture service takes a reference to it. Copies of the
 * platform struct share the services but only point at the loop, so this object must outlive
 * whoever uses such a copy.
 */
#include "App/QtAppPlatform.h"

#include <unistd.h>

#include "Model/IcuCollator.h"
#include "Platform/Fake/FakeCameraCaptureService.h"
#include "Platform/GStreamer/GStreamerCameraService.h"
#include "Platform/PosixFileSystem.h"
#include "Platform/Qt/NullSettingsOpener.h"
#include "Platform/Qt/QtApplicationActivator.h"
#include "Platform/Qt/QtApplicationEvents.h"
#include "Platform/Qt/QtImageLoader.h"
#include "Platform/Qt/QtMouse.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/Qt/QtScreens.h"
#include "Platform/X11/X11ScreenCapturePermission.h"
#include "Platform/X11/X11ScreenCaptureService.h"
#include "Platform/X11/X11Screens.h"
#include "Services/CaptureEngine.h"

namespace qm {

QtAppPlatform::QtAppPlatform() : loop_(std::make_unique<QtRunLoop>()) {
    // One X11Screens object serves both sides: the core gets it directly and QtScreens is built on
    // it, which lets display numbers agree between capture and window placement.
    auto displays = std::make_shared<X11Screens>();
    screens_ = std::make_shared<QtScreens>(displays);
    platform_.loop = loop_.get();
    platform_.displays = displays;
    platform_.windowScreens = screens_;
    platform_.captureService = std::make_shared<X11ScreenCaptureService>(*loop_);
    platform_.permissionProbe = std::make_shared<X11ScreenCapturePermission>();
    platform_.applicationEvents = std::make_shared<QtApplicationEvents>();
    platform_.activator = std::make_shared<QtApplicationActivator>();
    platform_.settingsOpener = std::make_shared<NullSettingsOpener>();
    // The result may be null, so it is tested before anything else can use it.
    platform_.cameraService = gstreamer::GStreamerCameraService::createForSystem();
    // Without GStreamer the program still runs, with no camera to offer.
    if (!platform_.cameraService) platform_.cameraService = std::make_shared<FakeCameraCaptureService>();
    platform_.imageLoader = std::make_shared<QtImageLoader>();
    platform_.fileSystem = std::make_shared<PosixFileSystem>();
    platform_.wallClock = std::make_shared<SystemWallClock>();
    // The user's locale orders the source list and folds preset names (Turkish i, say).
    platform_.collator = IcuCollator::forCurrentLocale();
    platform_.mouse = std::make_shared<QtMouse>();
    // Permission, samples and camera each get their own serial queue, so a slow permission request
    // does not hold up frames, while work within one queue stays in order.
    platform_.permissionQueue = std::make_shared<ThreadSerialQueue>("morvanta.Quillomere.Permission");
    platform_.sampleQueue = std::make_shared<ThreadSerialQueue>(std::string(CaptureEngine::kSampleQueueLabel));
    platform_.cameraQueue = std::make_shared<ThreadSerialQueue>("morvanta.Quillomere.Camera");
    // Discovery receives this process id together with the bundle identifier, so both must
    // describe the running program.
    platform_.selfProcessID = static_cast<std::int32_t>(::getpid());
}

QtAppPlatform::~QtAppPlatform() = default;

}  // namespace qm
