/*
 * Checks the view model behind the output window, which mirrors values from the main view model,
 * the capture engine, the permission manager and the camera session manager and derives from them
 * what to draw: frames, a status card, the camera overlay and the canvas size. Changes to the
 * sources arrive through the event loop, so a test changes a source, lets the loop run with pump()
 * or advance(), and then reads the mirror. Some tests skip that step on purpose, to see what is
 * there at creation or before the loop has turned. The status card test builds a new fixture for
 * each case, since each needs its own saved state and scripted capture calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/CoreFixture.h"

namespace qm {
namespace {

using test::CoreFixture;

// Only the desktop is prepared in the constructor. Composing is left to the tests, because a saved
// state file and, in some of them, a camera must be in place before it.
class OutputViewModelTest : public ::testing::Test {
  protected:
    OutputViewModelTest() { core.addSampleDesktop(); }

    // The pump() between composing and starting lets the mirrors settle first; the second one lets
    // the first catalog arrive, which selects a display.
    void launch() {
        core.compose();
        core.pump();
        core.mainViewModel->start();
        core.pump();
    }
    OutputViewModel& output() { return *core.outputViewModel; }
    std::uint64_t token() { return output().outputRecenterToken().get(); }

    CoreFixture core;
};

TEST_F(OutputViewModelTest, CreationTakesTheCurrentValues) {
    PersistedAppState state;
    state.selectedDisplayID = CoreFixture::kSide;
    state.cameraOverlay.isEnabled = true;
    state.cameraOverlay.cameraDeviceID = "cam-1";
    core.writeStateFile(CoreFixture::stateJson(state));
    core.cameraService->addDevice(CameraDevice{"cam-1", "Front Camera"});
    core.compose();
    // No pump() has run yet, so these values were taken over at creation and not delivered by the
    // loop. The saved selection of the side display is not counted by the token.
    EXPECT_EQ(token(), 0u);
    EXPECT_EQ(output().cameraOverlay().get(), state.cameraOverlay);
    EXPECT_FALSE(output().isPanicHidden().get());
    EXPECT_FALSE(output().hasDisplayedFrame().get());
    EXPECT_EQ(output().preferredDisplay().get(), std::nullopt);  // no displays yet
    EXPECT_EQ(output().streamStatus().get(), StreamStatus::idle());
    EXPECT_EQ(output().permissionState().get(), ScreenRecordingPermissionState::granted);

    // A saved overlay with a camera starts the camera shortly after launch.
    core.pump();
    EXPECT_TRUE(core.cameraSessionManager->isRunning().get());
    EXPECT_EQ(core.cameraSessionManager->currentDeviceID().get(), "cam-1");
    EXPECT_TRUE(output().showsCameraOverlay());
    // The overlay is still enabled and has its camera at this point; the panic flag alone is
    // enough to take it off the output.
    core.mainViewModel->isPanicHidden().set(true);
    core.pump();
    EXPECT_FALSE(output().showsCameraOverlay());
}

TEST_F(OutputViewModelTest, PreferredDisplayAndRecenterToken) {
    launch();
    ASSERT_EQ(core.mainViewModel->selectedDisplayID().get(), CoreFixture::kStudio);
    ASSERT_TRUE(output().preferredDisplay().get().has_value());
    EXPECT_EQ(output().preferredDisplay().get()->id, CoreFixture::kStudio);
    // The token counts assignments of the selection, not changes of its value; the totals below
    // build on this 1.
    EXPECT_EQ(token(), 1u);  // the first catalog chose the display

    std::vector<std::optional<std::uint32_t>> preferred;
    auto observer = output().preferredDisplay().subscribe([&](const std::optional<ShareableDisplay>& d) {
        preferred.push_back(d ? std::optional(d->id) : std::nullopt);
    });
    // Drops whatever was delivered for the subscription itself, so the list holds only what the
    // next catalog brings.
    core.pump();
    preferred.clear();

    // A catalog that still lists the selection assigns the preferred display again, not the token.
    core.advance(2000);
    EXPECT_EQ(preferred, (std::vector<std::optional<std::uint32_t>>{CoreFixture::kStudio}));
    EXPECT_EQ(token(), 1u);

    // Every assignment of the selection counts, also one that keeps the value (a preset's).
    core.mainViewModel->selectDisplay(CoreFixture::kSide);
    core.pump();
    EXPECT_EQ(token(), 2u);
    EXPECT_EQ(output().preferredDisplay().get()->id, CoreFixture::kSide);
    // The preset leaves the side display selected, yet the token goes from 2 to 3.
    core.mainViewModel->applyPreset("presentation");
    core.pump();
    EXPECT_EQ(token(), 3u);

    // Empty catalogs leave the selection, and so the token, alone (they used to assign none each time).
    core.captureService->calls().script(FakeCaptureCall::getShareableContent,
                                        FakeCallOutcome{Milliseconds(0), Error{"gone"}, false});
    core.captureService->calls().script(FakeCaptureCall::getShareableContent,
                                        FakeCallOutcome{Milliseconds(0), Error{"gone"}, false});
    core.advance(2000);
    core.advance(2000);
    EXPECT_EQ(token(), 3u);
    EXPECT_EQ(core.mainViewModel->selectedDisplayID().get(), CoreFixture::kSide);
    // The preferred display is looked up in the current catalog, so it is none while that is
    // empty, even though the selected id is kept.
    EXPECT_EQ(output().preferredDisplay().get(), std::nullopt);

    // A catalog without the selected display moves it.
    core.platform.desktop->removeDisplay(CoreFixture::kSide);
    // The refresh finds only the studio display left and assigns it, which is one more assignment:
    // 3 becomes 4.
    core.advance(2000);
    EXPECT_EQ(core.mainViewModel->selectedDisplayID().get(), CoreFixture::kStudio);
    EXPECT_EQ(token(), 4u);
}

// The token tells a view model that the selection was assigned during its own lifetime, so one
// created afterwards must begin at 0 whatever was selected before.
TEST_F(OutputViewModelTest, MadeLaterItStartsFromTheSelectionWithoutCountingIt) {
    launch();
    core.mainViewModel->selectDisplay(CoreFixture::kSide);
    core.pump();
    const auto late =
        OutputViewModel::create(core.loop, core.windowRegistry, *core.permissionManager, *core.mainViewModel,
                                *core.captureEngine, core.renderer, core.cameraSessionManager);
    // Read without a pump() in between: the display has to be there from creation, not from the
    // next catalog.
    ASSERT_TRUE(late->preferredDisplay().get().has_value());
    EXPECT_EQ(late->preferredDisplay().get()->id, CoreFixture::kSide);
    core.advance(2000);
    // The wait brings another catalog, which renews the preferred display but assigns no
    // selection, so the count stays at 0.
    EXPECT_EQ(late->outputRecenterToken().get(), 0u);
    EXPECT_EQ(late->preferredDisplay().get()->id, CoreFixture::kSide);
    core.mainViewModel->applyPreset("presentation");  // assigns the same display again
    core.pump();
    // The count belongs to the instance. This one saw a single assignment, while the fixture's own
    // view model has also seen the first choice and the move to the side display.
    EXPECT_EQ(late->outputRecenterToken().get(), 1u);
}

TEST_F(OutputViewModelTest, MirrorsArriveOneTurnLater) {
    launch();
    core.mainViewModel->setCanvasBackgroundMode(CanvasBackgroundMode::white);
    // The engine has the new colour as soon as the setter returns, while the mirror still holds
    // the old one until the loop has run. Code reading the mirror right after a change must expect
    // the previous value.
    EXPECT_EQ(core.captureEngine->canvasBackgroundColor().get(), Color::white());
    EXPECT_EQ(output().canvasBackgroundColor().get(), Color::black());
    core.loop.runUntilIdle();
    EXPECT_EQ(output().canvasBackgroundColor().get(), Color::white());
    EXPECT_TRUE(output().canvasIsWhite());
    core.mainViewModel->setOutputContentMode(OutputContentMode::fullDesktop);
    core.pump();
    EXPECT_EQ(output().outputContentMode().get(), OutputContentMode::fullDesktop);
    // The white background was not taken back, so the answer turns on the content mode: full
    // desktop does not count as a white canvas.
    EXPECT_FALSE(output().canvasIsWhite());
}

// The card's flag and texts for each status, each reached through the real engine.
TEST(OutputViewModelStatusTest, StatusCardForEveryStatus) {
    // How far the engine is taken before the checks. The blank cases first get a running stream
    // with a frame and are blanked afterwards.
    enum class Drive { idle, starting, running, failed, failedWithoutText, blank };
    struct Case {
        const char* label;
        Drive drive;
        // Set for the blank cases only; the loop dereferences it there and nowhere else.
        std::optional<OutputBlankReason> reason;
        bool permissionMissing;
        OutputContentMode content;
        bool card;
        std::string title;
        std::string message;
    };
    const std::string nothing = "Nothing Is Currently Selected to Share";
    const std::string nothingMessage = "Nothing is currently selected to share.";
    const std::string permission = "Screen Recording Permission Required";
    const auto sanitized = OutputContentMode::sanitized;
    const auto desktop = OutputContentMode::fullDesktop;
    // Title and message follow different inputs. Missing permission changes the title at once,
    // while the message keeps to the stream status: idle without permission still says that
    // nothing is selected, and a running stream has no message. Both texts are filled even where
    // no card shows. With nothing to share, the card appears in full desktop but not in sanitized
    // mode.
    const std::vector<Case> cases{
        {"idle, sanitized", Drive::idle, {}, false, sanitized, false, nothing, nothingMessage},
        {"idle, full desktop", Drive::idle, {}, false, desktop, true, nothing, nothingMessage},
        {"idle, permission missing", Drive::idle, {}, true, desktop, true, permission, nothingMessage},
        {"starting",
         Drive::starting,
         {},
         false,
         sanitized,
         true,
         "Preparing Quillomere Output",
         "Applying the latest content filter and waiting for the first sanitized frame."},
        {"running", Drive::running, {}, false, sanitized, false, nothing, ""},
        {"running, permission missing", Drive::running, {}, true, sanitized, false, permission, ""},
        {"failed",
         Drive::failed,
         {},
         false,
         sanitized,
         true,
         "Quillomere Output Could Not Start",
         "The stream broke."},
        {"failed without text",
         Drive::failedWithoutText,
         {},
         false,
         sanitized,
         true,
         "Quillomere Output Could Not Start",
         ""},
        {"permission missing", Drive::blank, OutputBlankReason::permissionMissing, true, sanitized, true,
         permission,
         "Quillomere needs Screen Recording permission to discover windows and build the sanitized output "
         "stream."},
        {"no display", Drive::blank, OutputBlankReason::noDisplaySelected, false, sanitized, true,
         "Choose a Display",
         "Select a display to use as the sanitized output canvas before starting the stream."},
        {"nothing selected, sanitized", Drive::blank, OutputBlankReason::nothingSelected, false, sanitized,
         false, nothing, nothingMessage},
        {"nothing selected, full desktop", Drive::blank, OutputBlankReason::nothingSelected, false, desktop,
         true, nothing, nothingMessage},
        {"panic hidden after frames", Drive::blank, OutputBlankReason::panicHidden, false, sanitized, true,
         "Quillomere Output Is Blank",
         "Panic Hide is active. Resume output when you are ready to share again."},
        {"unavailable", Drive::blank, OutputBlankReason::contentUnavailable, false, desktop, true,
         "Selected Sources Are Unavailable",
         "The selected display or windows are no longer available. Refresh discovery or choose another "
         "source."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CoreFixture core;
        core.addSampleDesktop();
        PersistedAppState state;
        // Gives the engine something to share. With an empty allow list a started stream would be
        // blank for lack of a selection, and the starting, running and failed cases could not be
        // reached.
        state.policy.allowList.applications = {CoreFixture::editor()};
        state.outputContentMode = c.content;
        core.writeStateFile(CoreFixture::stateJson(state));
        // The start call takes 10000 ms, far longer than the 120 the case advances, so the stream
        // is still starting when it is checked.
        if (c.drive == Drive::starting)
            core.captureService->calls().script(FakeCaptureCall::startCapture,
                                                FakeCallOutcome{Milliseconds(10000), std::nullopt, false});
        // The error's text becomes the card's message unchanged, so an empty text leaves the
        // message empty while the title still reports the failure. The outcome has to be queued
        // before start() leads to the call.
        if (c.drive == Drive::failed || c.drive == Drive::failedWithoutText)
            core.captureService->calls().script(
                FakeCaptureCall::startCapture,
                FakeCallOutcome{Milliseconds(0), Error{c.drive == Drive::failed ? "The stream broke." : ""},
                                false});
        core.compose();
        core.pump();
        // An idle engine is one that was never started, so these cases skip the start altogether.
        if (c.drive != Drive::idle) {
            core.mainViewModel->start();
            core.advance(120);
            core.deliverFrame();
        }
        if (c.drive == Drive::blank) core.captureEngine->blank(*c.reason);
        // Withdrawn only after the stream was driven to its state, so that a running stream
        // without permission can be checked too. The pump() below then carries status and
        // permission to the mirrors.
        if (c.permissionMissing) core.permissionManager->state().set(ScreenRecordingPermissionState::missing);
        core.pump();
        const OutputViewModel& output = *core.outputViewModel;
        EXPECT_EQ(output.showsPlaceholder(), c.card);
        EXPECT_EQ(output.blankTitle(), c.title);
        EXPECT_EQ(output.blankMessage(), c.message);
        // Frames are drawn only while the stream runs. The blank cases had a frame delivered
        // before they were blanked and must still answer false.
        EXPECT_EQ(output.showsFrames(), c.drive == Drive::running);
    }
}

TEST_F(OutputViewModelTest, CanvasImageCountsAsBackdropInFullDesktop) {
    launch();
    // The loader is given a small image for the path the first import will use, so that it has a
    // picture to return for it.
    core.imageLoader->add(core.importedImagePath(1, "png"), std::make_shared<const Image>(Image::make(4, 4)));
    const auto picture = core.folder / "photo.png";
    // The import reads a real file, so the sample is copied into the fixture's folder. It is found
    // from this source file's own path, two levels up and then under Platform/data, and both files
    // have to keep those places.
    std::filesystem::copy_file(
        std::filesystem::path(__FILE__).parent_path().parent_path() / "Platform" / "data" / "sample.png",
        picture);
    ASSERT_TRUE(core.mainViewModel->importCanvasBackground(picture));
    core.mainViewModel->setOutputContentMode(OutputContentMode::fullDesktop);
    core.pump();
    EXPECT_EQ(output().streamStatus().get(), StreamStatus::idle());
    // Full desktop draws no canvas image: the card shows.
    EXPECT_FALSE(output().hasCanvasBackdrop());
    EXPECT_TRUE(output().showsPlaceholder());
    // The stream and the imported picture are left as they are; the switch of content mode alone
    // makes the picture count and takes the card away.
    core.mainViewModel->setOutputContentMode(OutputContentMode::sanitized);
    core.pump();
    EXPECT_NE(output().canvasBackgroundImage().get(), nullptr);
    EXPECT_TRUE(output().hasCanvasBackdrop());
    EXPECT_FALSE(output().showsPlaceholder());
    EXPECT_FALSE(output().canvasIsWhite());
}

TEST_F(OutputViewModelTest, CanvasSize) {
    PersistedAppState state;
    state.policy.allowList.applications = {CoreFixture::editor()};
    // The dynamic mode fits the canvas to the shared windows, so the plan's size differs from the
    // display's 400 by 200 and the check can tell the two apart.
    state.outputFrameMode = OutputFrameMode::dynamic;
    core.writeStateFile(CoreFixture::stateJson(state));
    launch();
    core.advance(120);
    // The plan's canvas: the editor's windows on the studio display, grown by 12 points.
    EXPECT_EQ(output().outputCanvasSize(), (Size{237, 102}));
    core.mainViewModel->isPanicHidden().set(true);
    // The flag is set directly on the property, so the update that drops the plan is requested
    // here, and the wait below gives it time to run.
    core.mainViewModel->scheduleCaptureUpdate();
    core.advance(120);
    // No plan: the selected display's size.
    EXPECT_EQ(output().activeCanvasSize().get(), std::nullopt);
    EXPECT_EQ(output().outputCanvasSize(), (Size{400, 200}));
    core.mainViewModel->selectDisplay(std::nullopt);
    core.pump();
    // The last fallback, with neither a plan nor a selected display. The size is taken from the
    // plan first, then from the display, then from this fixed value, so callers get a usable size
    // even with nothing selected.
    EXPECT_EQ(output().outputCanvasSize(), (Size{1920, 1080}));
}

TEST_F(OutputViewModelTest, OverlayChangesFollowTheCameraWithoutRestarting) {
    core.cameraService->addDevice(CameraDevice{"cam-1", "Front Camera"});
    launch();
    CameraOverlayConfiguration overlay = core.mainViewModel->cameraOverlay().get();
    overlay.isEnabled = true;
    overlay.cameraDeviceID = "cam-1";
    core.mainViewModel->cameraOverlay().set(overlay);
    core.pump();
    ASSERT_TRUE(output().showsCameraOverlay());
    // One session is open before the overlay is moved and resized. It must still be one after
    // that, because a second session would mean the camera was restarted for a change that only
    // concerns drawing.
    ASSERT_EQ(core.cameraService->sessions().size(), 1u);
    overlay.position = CameraPosition::topLeft;
    overlay.sizeScale = 2;
    core.mainViewModel->cameraOverlay().set(overlay);
    core.pump();
    EXPECT_EQ(output().cameraOverlay().get().position, CameraPosition::topLeft);
    EXPECT_EQ(core.cameraService->sessions().size(), 1u);
    // The device id stays set; switching the overlay off is enough to stop the camera.
    overlay.isEnabled = false;
    core.mainViewModel->cameraOverlay().set(overlay);
    core.pump();
    EXPECT_FALSE(core.cameraSessionManager->isRunning().get());
    // The service is asked as well as the manager, so a session left running behind a manager that
    // reports stopped would fail here.
    EXPECT_EQ(core.cameraService->runningSessionCount(), 0);
    EXPECT_FALSE(output().showsCameraOverlay());
}

}  // namespace
}  // namespace qm
