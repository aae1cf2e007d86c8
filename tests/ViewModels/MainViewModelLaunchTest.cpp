/*
 * Follows the main view model from creation to its first shown frame, with saved state, permission
 * and capture service all played by the core fixture. Whatever a launch reads (state file,
 * permission, scripted service answers) is set up first; then compose() creates the objects,
 * start() begins discovery, and advance() moves a fake clock in milliseconds. A catalog arrives
 * within the turns that pump() runs, the capture update follows 120 ms after the last request, and
 * deliverFrame() turns "starting" into "running". Comparing the state file's bytes before and
 * after shows whether a launch wrote anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/CoreFixture.h"
#include "Support/LogCapture.h"
#include "Support/StatusText.h"

namespace qm {
namespace {

using test::CoreFixture;
using test::statusText;

class MainViewModelLaunchTest : public ::testing::Test {
  protected:
    // The constructor stops short of compose(), because each test first decides what the state
    // file and the permission hold, and composing is the point at which they are taken in.
    MainViewModelLaunchTest() { core.addSampleDesktop(); }

    // Valid once core.compose() has run; the tests compose before their first call.
    MainViewModel& model() { return *core.mainViewModel; }
    // The status as text lets the launch table state its expectations as plain strings, including
    // the reason of a blank output.
    std::string status() { return statusText(model().streamStatus().get()); }

    // A saved session: the editor allowed, the side display chosen, the dynamic frame, always on top off.
    static PersistedAppState savedSession() {
        // Each value differs from what a launch without a file gives (first display, screen frame,
        // always on top), so a value that was not restored shows up in a comparison.
        PersistedAppState state;
        state.policy.allowList.applications = {CoreFixture::editor()};
        state.selectedDisplayID = CoreFixture::kSide;
        state.outputFrameMode = OutputFrameMode::dynamic;
        state.isAlwaysOnTop = false;
        return state;
    }

    CoreFixture core;
};

TEST_F(MainViewModelLaunchTest, CreationTakesTheSavedStateAndStartsNothing) {
    core.writeStateFile(CoreFixture::stateJson(savedSession()));
    // Kept as the reference for the end of the test: neither loading nor five idle seconds may
    // rewrite the file.
    const auto savedBytes = core.stateFileBytes();
    core.compose();
    const MainViewModel& m = model();
    EXPECT_EQ(m.policy().get(), savedSession().policy);
    EXPECT_EQ(m.selectedDisplayID().get(), CoreFixture::kSide);
    EXPECT_EQ(m.outputFrameMode().get(), OutputFrameMode::dynamic);
    EXPECT_FALSE(m.isAlwaysOnTop().get());
    // The session names no presets of its own; the two counted here are the built-in ones.
    EXPECT_EQ(m.presets().get().size(), 2u);
    EXPECT_TRUE(m.displays().get().empty());
    EXPECT_EQ(m.permissionState().get(), ScreenRecordingPermissionState::granted);
    EXPECT_EQ(status(), "idle");
    EXPECT_FALSE(m.hasStarted().get());
    EXPECT_FALSE(m.isPanicHidden().get());
    EXPECT_EQ(m.activePresetID().get(), std::nullopt);

    // The first turns deliver the empty initial catalog; the saved display is kept for later.
    core.advance(5000);
    EXPECT_TRUE(m.displays().get().empty());
    EXPECT_EQ(m.selectedDisplayID().get(), CoreFixture::kSide);
    // Catalog refreshes run 2000 ms apart once started, so 5000 ms would have left requests in
    // this log if creation alone had begun discovery.
    EXPECT_EQ(core.captureService->calls().log().size(), 0u);
    EXPECT_EQ(status(), "idle");
    EXPECT_EQ(core.stateFileBytes(), savedBytes);
}

// From launch through the first catalog to the output the saved state (or its absence) leads to.
TEST_F(MainViewModelLaunchTest, LaunchSequences) {
    // One launch: what is on disk and granted beforehand, then the status at 120 ms and again
    // after a frame was offered.
    struct Case {
        const char* label;
        bool hasStateFile;
        bool isGranted;
        std::optional<std::uint32_t> selection;  // after the first catalog
        std::string statusAfterUpdate;
        std::string statusAfterFrame;
    };
    // The two first-launch rows differ in their selection because it comes from the catalog: with
    // permission the first display listed is taken, without it no catalog arrives and nothing is
    // selected. That launch also has no allowed application, so even with a display it ends in
    // "nothingSelected" rather than a stream.
    const std::vector<Case> cases{
        {"saved session, granted", true, true, CoreFixture::kSide, "starting", "running"},
        {"first launch, granted", false, true, CoreFixture::kStudio, "blank(nothingSelected)",
         "blank(nothingSelected)"},
        {"saved session, missing", true, false, CoreFixture::kSide, "blank(permissionMissing)",
         "blank(permissionMissing)"},
        {"first launch, missing", false, false, std::nullopt, "blank(permissionMissing)",
         "blank(permissionMissing)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row needs its own file and permission before compose(), so it builds a separate
        // fixture and leaves the member core unused.
        CoreFixture fixture;
        fixture.addSampleDesktop();
        fixture.permissionProbe->setGranted(c.isGranted);
        if (c.hasStateFile) fixture.writeStateFile(CoreFixture::stateJson(savedSession()));
        const auto savedBytes = fixture.stateFileBytes();
        fixture.compose();
        MainViewModel& m = *fixture.mainViewModel;
        fixture.pump();

        m.start();
        EXPECT_TRUE(m.hasStarted().get());
        // These turns bring the first catalog without moving the clock to the update, which is why
        // displays are already listed below while the status is still idle.
        fixture.pump();
        EXPECT_EQ(m.permissionState().get(), c.isGranted ? ScreenRecordingPermissionState::granted
                                                         : ScreenRecordingPermissionState::missing);
        EXPECT_EQ(m.displays().get().size(), c.isGranted ? 2u : 0u);
        EXPECT_EQ(m.selectedDisplayID().get(),
                  c.hasStateFile ? std::optional(CoreFixture::kSide) : c.selection);
        EXPECT_EQ(statusText(m.streamStatus().get()), "idle");

        // The edge of the pause: at 119 ms the update has not run, and the next millisecond runs
        // it.
        fixture.advance(119);
        EXPECT_EQ(statusText(m.streamStatus().get()), "idle");
        fixture.advance(1);
        EXPECT_EQ(statusText(m.streamStatus().get()), c.statusAfterUpdate);
        // Frames are offered in the blank cases too, where the status must stay as it was.
        fixture.deliverFrame();
        EXPECT_EQ(statusText(m.streamStatus().get()), c.statusAfterFrame);
        // A blank outcome must be reached without creating a stream at all, not by creating one
        // and stopping it.
        EXPECT_EQ(fixture.captureService->streamsMade(), c.statusAfterFrame == "running" ? 1 : 0);
        if (c.statusAfterFrame == "running") {
            // The saved display is the one captured: only the editor's window there.
            EXPECT_TRUE(fixture.shows(CoreFixture::kFar));
            EXPECT_FALSE(fixture.shows(CoreFixture::kBudget));
        }
        // Nothing of the launch itself is saved.
        fixture.advance(1000);
        // A second is well past the 300 ms save pause, so a save requested by the launch would be
        // visible by now. In the first-launch rows this means that no file has appeared.
        EXPECT_EQ(fixture.stateFileBytes(), savedBytes);
    }
}

TEST_F(MainViewModelLaunchTest, UnreadableStateFileGivesTheDefaultState) {
    // The capture has to exist before compose(), since the file is read and the complaint logged
    // there.
    test::LogCapture log;
    // The text parses as JSON, but its policy is a number instead of an object, so it is the
    // decoding that fails and not the parsing.
    test::writeBytes(core.stateFilePath(), "{\"policy\": 7}");
    core.compose();
    EXPECT_EQ(model().policy().get(), VisibilityPolicy{});
    EXPECT_TRUE(model().isAlwaysOnTop().get());
    EXPECT_EQ(log->messages("Persistence").size(), 1u);
}

// A file that holds one id twice (a custom preset with a kind stands in the kind's slot too): the preset
// the user deletes is the one deleted, and it stays deleted after the save and the next launch.
TEST_F(MainViewModelLaunchTest, ADeletedPresetStaysDeletedWhateverTheFileHeld) {
    // Starts from a valid session so that the preset list is the one unusual part of the file.
    nlohmann::json file = CoreFixture::stateJson(savedSession());
    file["presets"] = nlohmann::json::parse(R"([
        {"id": "custom.standup", "title": "Standup", "category": "custom", "builtInKind": "meeting"},
        {"id": "custom.review", "title": "Review", "category": "custom"},
        {"id": "custom.review", "title": "Review again", "category": "custom"}])");
    core.writeStateFile(file);
    core.compose();
    const auto customTitles = [](const MainViewModel& m) {
        std::vector<std::string> titles;
        for (const auto& preset : m.customPresets()) titles.push_back(preset.title);
        return titles;
    };
    // Of the two entries sharing "custom.review" the first survives, and "Standup" counts as
    // custom despite its "meeting" kind.
    EXPECT_EQ(customTitles(model()), (std::vector<std::string>{"Standup", "Review"}));
    std::string standup;
    // The id is looked up by title because loading need not have kept the one written in the file.
    for (const auto& preset : model().customPresets())
        if (preset.title == "Standup") standup = preset.id;
    model().deletePreset(standup);
    EXPECT_EQ(customTitles(model()), std::vector<std::string>{"Review"});
    // One custom preset and two built-in ones remain, so the deletion did not take the real
    // meeting preset with it.
    EXPECT_EQ(model().presets().get().size(), 3u);
    // The deletion is written 300 ms later; the second launch below reads that file, so it must
    // exist by then.
    core.advance(300);

    // A second fixture stands for the next launch and gets exactly what the first one saved.
    CoreFixture next;
    next.addSampleDesktop();
    next.writeStateFile(*core.readStateFile());
    next.compose();
    EXPECT_EQ(customTitles(*next.mainViewModel), std::vector<std::string>{"Review"});
    EXPECT_EQ(next.mainViewModel->builtInPresets().size(), 2u);
}

TEST_F(MainViewModelLaunchTest, SecondStartDoesNothing) {
    core.compose();
    core.pump();
    model().start();
    core.pump();
    // Both counters are taken after the first start has settled, so any increase comes from the
    // second call. No time passes in between, which keeps the periodic refresh out of the count.
    const int checks = core.permissionProbe->preflightCount();
    const auto contentRequests = core.captureService->calls().count(FakeCaptureCall::getShareableContent);
    model().start();
    core.pump();
    EXPECT_EQ(core.permissionProbe->preflightCount(), checks);
    EXPECT_EQ(core.captureService->calls().count(FakeCaptureCall::getShareableContent), contentRequests);
}

TEST_F(MainViewModelLaunchTest, BeforeStartCatalogsAndPermissionChangesScheduleNoUpdate) {
    core.compose();
    core.pump();
    // Discovery running before the start (as after a permission grant elsewhere) still only feeds the lists.
    core.discoveryService->startAutoRefresh();
    core.pump();
    EXPECT_EQ(model().displays().get().size(), 2u);
    // With no saved display, the first catalog selects its first display even before start().
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kStudio);
    EXPECT_EQ(model().appListViewModel().applications().get().size(), 3u);  // the program itself left out
    // The state is set on the manager directly, without asking the probe, to look at the view
    // model's reaction alone.
    core.permissionManager->state().set(ScreenRecordingPermissionState::missing);
    core.pump();
    EXPECT_EQ(model().permissionState().get(), ScreenRecordingPermissionState::missing);
    // Before start() a lost permission is mirrored but does not stop discovery; after start() it
    // does, as the next test shows.
    EXPECT_TRUE(core.discoveryService->isAutoRefreshing());
    // Long enough for an update with a 120 ms pause to have run if one had been requested.
    core.advance(500);
    EXPECT_EQ(status(), "idle");
    EXPECT_EQ(core.captureService->streamsMade(), 0);
}

TEST_F(MainViewModelLaunchTest, PermissionChangesAfterStartStopAndRestartDiscovery) {
    core.writeStateFile(CoreFixture::stateJson(savedSession()));
    core.compose();
    core.pump();
    model().start();
    core.advance(120);
    core.deliverFrame();
    ASSERT_EQ(status(), "running");

    core.permissionProbe->setGranted(false);
    // Changing the probe is not noticed by itself; becoming active makes the program check again.
    core.applicationEvents.becomeActive();
    core.pump();
    EXPECT_FALSE(core.discoveryService->isAutoRefreshing());
    // Losing the permission empties the list at once, while the output follows with the update 120
    // ms later.
    EXPECT_TRUE(model().displays().get().empty());
    core.advance(120);
    EXPECT_EQ(status(), "blank(permissionMissing)");
    EXPECT_EQ(core.shownImage(), nullptr);

    core.permissionProbe->setGranted(true);
    core.applicationEvents.becomeActive();
    core.pump();
    EXPECT_TRUE(core.discoveryService->isAutoRefreshing());
    // The selection outlived the empty catalog, so the same display comes back.
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
    core.advance(120);
    EXPECT_EQ(status(), "starting");
    core.deliverFrame();
    EXPECT_EQ(status(), "running");
    EXPECT_TRUE(core.shows(CoreFixture::kFar));
}

TEST_F(MainViewModelLaunchTest, CheckingPermissionReachesNoEngineCall) {
    core.writeStateFile(CoreFixture::stateJson(savedSession()));
    core.compose();
    core.pump();
    model().start();
    core.pump();
    // The update requested by the first catalog is still waiting at this point. When it comes due
    // during "checking" it must leave the engine alone, so the status stays idle and is not
    // blanked.
    core.permissionManager->state().set(ScreenRecordingPermissionState::checking);
    core.advance(500);
    EXPECT_EQ(status(), "idle");
    EXPECT_EQ(core.captureService->streamsMade(), 0);
}

TEST_F(MainViewModelLaunchTest, MissingPermissionBlanksWhateverThePolicyAndPanicHide) {
    core.permissionProbe->setGranted(false);
    core.writeStateFile(CoreFixture::stateJson(savedSession()));
    core.compose();
    core.pump();
    model().start();
    // Three reasons for a given output compete here: a policy that would show the editor, the
    // panic flag and the missing permission. The permission wins, so the status names it and not
    // the flag.
    model().isPanicHidden().set(true);
    model().scheduleCaptureUpdate();
    core.advance(120);
    EXPECT_EQ(status(), "blank(permissionMissing)");
}

TEST_F(MainViewModelLaunchTest, DiscoveryErrorIsMirrored) {
    core.compose();
    core.pump();
    // The answer carries no delay and no error, but its last field makes the service return
    // nothing. It is scripted before start() because that call triggers the first request.
    core.captureService->calls().script(FakeCaptureCall::getShareableContent,
                                        FakeCallOutcome{Milliseconds(0), std::nullopt, true});
    model().start();
    core.pump();
    EXPECT_EQ(model().discoveryErrorMessage().get(),
              "ScreenCaptureKit did not return any shareable content.");
    // A scripted answer serves one request, so the refresh at 2000 ms succeeds, and that success
    // clears the message.
    core.advance(2000);
    EXPECT_EQ(model().discoveryErrorMessage().get(), std::nullopt);
}

}  // namespace
}  // namespace qm
