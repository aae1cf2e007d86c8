/*
 * Wires the whole core for tests in three stages. Construction makes the loop, the fakes and the
 * queues; the test then prepares the desktop and the files; compose() builds the services and the
 * view models on top. The permission, sample and camera queues share one manual loop, so queued
 * work waits until pump() or advance() drains it. Checks read the result from the two far ends:
 * the state file in the private folder, and the picture on the output layer.
 */
#include "Support/CoreFixture.h"

#include "Model/PersistedAppState.h"
#include "Platform/Compositor.h"
#include "Support/SampleImages.h"

namespace qm::test {

// Members initialise in declaration order, so loop, platform and folder exist before the
// initialisers here that use them. `screens` uses the aliasing constructor with an empty owner: it
// points into `platform` without owning it, and stays valid because `platform` is declared earlier
// and so destroyed later.
CoreFixture::CoreFixture()
    : screens(std::shared_ptr<const Screens>(std::shared_ptr<void>(), &platform.screens)),
      captureService(std::make_shared<FakeCaptureService>(loop, platform.desktop)),
      cameraService(std::make_shared<FakeCameraCaptureService>()),
      // A fixed instant, so saved dates are known: 2024-05-01T09:30:00Z.
      wallClock(std::make_shared<ManualWallClock>(WallTime{std::chrono::seconds{1714555800}})),
      fileSystem(
          std::make_shared<PosixFileSystem>(PosixFileSystem::Locations{folder / "data", folder / "tmp"})),
      permissionQueue(std::make_shared<RunLoopSerialQueue>(loop, "permission")),
      sampleQueue(std::make_shared<RunLoopSerialQueue>(loop, std::string(CaptureEngine::kSampleQueueLabel))),
      cameraQueue(std::make_shared<RunLoopSerialQueue>(loop, "camera")) {}

CoreFixture::~CoreFixture() {
    // The view models first, then the services, as the process would drop them.
    outputViewModel.reset();
    // Goes second because outputViewModel was given a reference to this object in compose().
    mainViewModel.reset();
}

// Each window goes on top of those before it, so the list runs from back to front: kPasswords
// lowest, kOwnOutput highest. No two overlap, so each colour can be seen in a picture of its
// display. kFar starts at x = 420, past Studio's right edge at 400, which puts it on Side.
void CoreFixture::addSampleDesktop() {
    platform.display(kStudio, Rect{0, 0, 400, 200}, 1, "Studio")
        .display(kSide, Rect{400, 0, 300, 200}, 1, "Side")
        .app(kEditorPID, "Editor", "org.example.Editor")
        .app(kMailPID, "Mail")
        .app(kSecretPID, "Secret", "com.example.Secret")
        .app(kSelfProcessID, "Quillomere", kSelfBundleIdentifier)
        .window(kPasswords, kSecretPID, Rect{10, 110, 100, 80}, "Passwords")
        .window(kInbox, kMailPID, Rect{240, 10, 100, 80}, "Inbox")
        .window(kFar, kEditorPID, Rect{420, 10, 100, 80}, "Far")
        .window(kNotes, kEditorPID, Rect{125, 10, 100, 80}, "Notes")
        .window(kBudget, kEditorPID, Rect{10, 10, 100, 80}, "Budget", true)
        .window(kOwnOutput, kSelfProcessID, Rect{240, 110, 100, 80}, "Quillomere Output");
}

// The order follows the dependencies: each object takes ones built above it, and outputViewModel
// comes last because it dereferences the permission manager, the main view model and the engine.
// Anything a service reads while it is being created must be set up before this call.
void CoreFixture::compose() {
    windowRegistry = WindowRegistry::create(loop, activator);
    permissionManager =
        PermissionManager::create(loop, permissionProbe, applicationEvents, permissionQueue, settingsOpener);
    // Imported images get known names: 00000000-0000-4000-8000-000000000001 and on.
    addSampleImages(*imageLoader);
    // The generator replaces random names with a counter padded to twelve digits, so the first
    // call ends in 000000000001 and the twelfth in 000000000012. It captures `this`, so the store
    // must not ask for a name after the fixture is gone.
    presetStore = std::make_shared<PresetStore>(fileSystem, imageLoader, [this] {
        const std::string number = std::to_string(++importedImages);
        return "00000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
    });
    discoveryService =
        ScreenShareDiscoveryService::create(loop, captureService, windowRegistry, screens, collator,
                                            kSelfProcessID, std::string(kSelfBundleIdentifier));
    filterBuilder = std::make_shared<CaptureFilterBuilder>(screens);
    renderer = std::make_shared<OutputRenderer>(loop);
    captureEngine = CaptureEngine::create(loop, captureService, screens, imageLoader, renderer, sampleQueue);
    cameraSessionManager = CameraSessionManager::create(loop, cameraService, cameraQueue);
    mainViewModel = MainViewModel::create(loop, windowRegistry, permissionManager, discoveryService,
                                          filterBuilder, captureEngine, presetStore, wallClock, collator);
    outputViewModel = OutputViewModel::create(loop, windowRegistry, *permissionManager, *mainViewModel,
                                              *captureEngine, renderer, cameraSessionManager);
    renderer->attach(outputLayer);
}

void CoreFixture::pump() { loop.runUntilIdle(); }

void CoreFixture::advance(int milliseconds) {
    loop.advance(Milliseconds(milliseconds));
    // Drains again once the clock has moved, so that jobs posted by timers on the way are done
    // before the test looks.
    loop.runUntilIdle();
}

// Must use the same "data" folder that the constructor hands to the file system, or tests would
// look where the store does not write.
std::filesystem::path CoreFixture::stateFilePath() const {
    return folder / "data" / std::string(PresetStore::kProgramFolderName) /
           std::string(PresetStore::kStateFileName);
}

// Repeats the naming scheme of the generator in compose(), so the two must change together. `n`
// counts from 1, and `extension` comes without its dot.
std::filesystem::path CoreFixture::importedImagePath(int n, const std::string& extension) const {
    const std::string number = std::to_string(n);
    return stateFilePath().parent_path() / std::string(PresetStore::kCanvasFolderName) /
           ("00000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number + "." + extension);
}

// Works before compose(), since writeBytes creates the missing folders.
void CoreFixture::writeStateFile(const nlohmann::json& state) const {
    writeBytes(stateFilePath(), state.dump(2));
}

// Returns nothing when the file is absent, but throws when it holds malformed JSON, so a damaged
// file fails the test instead of passing for a missing one.
std::optional<nlohmann::json> CoreFixture::readStateFile() const {
    if (!std::filesystem::exists(stateFilePath())) return std::nullopt;
    return nlohmann::json::parse(readBytes(stateFilePath()));
}

std::optional<std::string> CoreFixture::stateFileBytes() const {
    if (!std::filesystem::exists(stateFilePath())) return std::nullopt;
    return readBytes(stateFilePath());
}

nlohmann::json CoreFixture::stateJson(const PersistedAppState& state) { return state; }

// Looks for one pixel exactly equal to the window's colour and stops at the first. A sliver of the
// window is therefore enough, while a blended pixel does not count. Without a picture the answer
// is false.
bool CoreFixture::shows(std::uint32_t windowID) const {
    const SharedImage image = shownImage();
    if (!image) return false;
    const std::uint32_t wanted = windowPixel(windowID);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (image->pixel(x, y) == wanted) return true;
    return false;
}

bool CoreFixture::deliverFrame() {
    const auto stream = captureService->lastStream();
    if (!stream || !stream->deliverFrame()) return false;
    // The stream has accepted the frame, but work queued on the loop still has to run before the
    // layers can show it.
    pump();
    return true;
}

}  // namespace qm::test
