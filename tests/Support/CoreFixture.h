#pragma once

// The core as the application's composition root wires it: every service and both view models, on
// the fake desktop, the fake camera, a private data folder and the virtual clock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Model/IcuCollator.h"
#include "Model/PersistedAppState.h"
#include "Platform/Fake/FakeApplicationActivator.h"
#include "Platform/Fake/FakeApplicationEvents.h"
#include "Platform/Fake/FakeCameraCaptureService.h"
#include "Platform/Fake/FakeCaptureService.h"
#include "Platform/Fake/FakeDisplayLayer.h"
#include "Platform/Fake/FakeImageLoader.h"
#include "Platform/Fake/FakePermissionProbe.h"
#include "Platform/Fake/FakeSettingsOpener.h"
#include "Platform/PosixFileSystem.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/WallClock.h"
#include "Services/CameraSessionManager.h"
#include "Services/CaptureEngine.h"
#include "Services/CaptureFilterBuilder.h"
#include "Services/OutputRenderer.h"
#include "Services/PermissionManager.h"
#include "Services/PresetStore.h"
#include "Services/ScreenShareDiscoveryService.h"
#include "Services/WindowRegistry.h"
#include "Support/FakeDesktopBuilder.h"
#include "Support/TemporaryDirectory.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/OutputViewModel.h"

namespace qm::test {

class CoreFixture {
  public:
    static constexpr std::int32_t kSelfProcessID = 4242;
    static constexpr const char* kSelfBundleIdentifier = "com.morvanta.Quillomere";

    // The sample desktop: display 1 "Studio" (400 x 200 at 0, 0) and display 2 "Side" (300 x 200 to
    // its right), both at scale 1 with no panels.
    static constexpr std::uint32_t kStudio = 1;
    static constexpr std::uint32_t kSide = 2;
    static constexpr std::int32_t kEditorPID = 100;  // "Editor", org.example.Editor
    static constexpr std::int32_t kMailPID = 200;    // "Mail", no bundle identifier
    static constexpr std::int32_t kSecretPID = 300;  // "Secret", com.example.Secret
    static constexpr std::uint32_t kBudget = 11;     // Editor, display 1, active
    static constexpr std::uint32_t kNotes = 12;      // Editor, display 1
    static constexpr std::uint32_t kFar = 13;        // Editor, display 2
    static constexpr std::uint32_t kInbox = 21;      // Mail, display 1
    static constexpr std::uint32_t kPasswords = 31;  // Secret, display 1
    static constexpr std::uint32_t kOwnOutput = 90;  // the program's own Output window, display 1
    void addSampleDesktop();
    static AppIdentity editor() { return AppIdentity{"org.example.Editor", "Editor"}; }
    static AppIdentity mail() { return AppIdentity{std::nullopt, "Mail"}; }
    static AppIdentity secret() { return AppIdentity{"com.example.Secret", "Secret"}; }

    // Only the platform: set up the desktop, the permission, the camera and the state file, then compose().
    CoreFixture();
    ~CoreFixture();
    CoreFixture(const CoreFixture&) = delete;
    CoreFixture& operator=(const CoreFixture&) = delete;

    // Creates the services and the view models in the composition order and attaches the Output
    // window's display layer.
    void compose();

    // Runs every job and timer already due, the sample and camera queues included.
    void pump();
    // Moves the virtual clock, running everything that falls due on the way.
    void advance(int milliseconds);

    std::filesystem::path stateFilePath() const;
    // Where the n-th imported canvas image is kept, with its extension.
    std::filesystem::path importedImagePath(int n, const std::string& extension) const;
    void writeStateFile(const nlohmann::json& state) const;
    std::optional<nlohmann::json> readStateFile() const;
    // The file as it is on disk; none when there is no file.
    std::optional<std::string> stateFileBytes() const;
    // The state a first launch would save, edited by the test, as the file holds it.
    static nlohmann::json stateJson(const PersistedAppState& state);

    // The picture the Output window's layer shows now; null when it shows none.
    SharedImage shownImage() const { return outputLayer->shownImage(); }
    // Whether the pixels of that window (painted in windowColor(id)) appear in the picture.
    bool shows(std::uint32_t windowID) const;
    // The newest stream makes a frame of what its filter permits now, and the frame reaches the layers.
    bool deliverFrame();

    ManualRunLoop loop;
    FakeDesktopBuilder platform;
    std::shared_ptr<const Screens> screens;
    std::shared_ptr<FakeCaptureService> captureService;
    std::shared_ptr<FakePermissionProbe> permissionProbe = std::make_shared<FakePermissionProbe>(true);
    FakeApplicationEvents applicationEvents;
    std::shared_ptr<FakeSettingsOpener> settingsOpener = std::make_shared<FakeSettingsOpener>();
    std::shared_ptr<FakeApplicationActivator> activator = std::make_shared<FakeApplicationActivator>();
    std::shared_ptr<FakeCameraCaptureService> cameraService;
    std::shared_ptr<FakeImageLoader> imageLoader = std::make_shared<FakeImageLoader>();
    std::shared_ptr<ManualWallClock> wallClock;
    std::shared_ptr<const Collator> collator = std::make_shared<IcuCollator>();
    TemporaryDirectory folder;
    std::shared_ptr<PosixFileSystem> fileSystem;
    std::shared_ptr<SerialQueue> permissionQueue;
    std::shared_ptr<SerialQueue> sampleQueue;
    std::shared_ptr<SerialQueue> cameraQueue;

    // In the order the composition root creates them.
    std::shared_ptr<WindowRegistry> windowRegistry;
    std::shared_ptr<PermissionManager> permissionManager;
    std::shared_ptr<PresetStore> presetStore;
    std::shared_ptr<ScreenShareDiscoveryService> discoveryService;
    std::shared_ptr<CaptureFilterBuilder> filterBuilder;
    std::shared_ptr<OutputRenderer> renderer;
    std::shared_ptr<CaptureEngine> captureEngine;
    std::shared_ptr<CameraSessionManager> cameraSessionManager;
    std::shared_ptr<MainViewModel> mainViewModel;
    std::shared_ptr<OutputViewModel> outputViewModel;

    std::shared_ptr<FakeDisplayLayer> outputLayer = std::make_shared<FakeDisplayLayer>("output");
    int importedImages = 0;
};

}  // namespace qm::test
