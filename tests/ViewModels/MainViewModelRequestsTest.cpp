/*
 * Checks when changes to a running view model turn into work: capture updates, canvas pushes,
 * refreshed lists and saves. Capture updates and saves are delayed by 120 ms and 300 ms, and a
 * newer request restarts the wait, so the tests step the fake clock to one millisecond before a
 * deadline and then onto it. The fixture brings a stream to "running" and clears the service log,
 * so what is counted afterwards comes from the test's own changes. Panic Hide and an explicit save
 * before quitting are the exceptions that act without waiting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Support/CoreFixture.h"
#include "Support/LogCapture.h"

namespace qm {
namespace {

using test::CoreFixture;

// A started session on the sample desktop: the editor allowed on the studio display, its stream running.
class MainViewModelRequestsTest : public ::testing::Test {
  protected:
    // The file is written before compose() so that the session starts from it. The 120 ms run the
    // first capture update and the frame makes its stream "running".
    MainViewModelRequestsTest() {
        core.addSampleDesktop();
        PersistedAppState state;
        state.policy.allowList.applications = {CoreFixture::editor()};
        state.selectedDisplayID = CoreFixture::kStudio;
        core.writeStateFile(CoreFixture::stateJson(state));
        savedBytes = core.stateFileBytes();
        core.compose();
        core.pump();
        model().start();
        core.advance(120);
        core.deliverFrame();
        EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
        // Starting up made calls of its own; clearing them lets the tests expect exact counts from
        // zero.
        core.captureService->calls().clearLog();
    }

    MainViewModel& model() { return *core.mainViewModel; }
    // Every kind of call counts, including the catalog request made every 2000 ms. Tests that
    // expect an exact total therefore stay below that time, of which the constructor has used 120
    // ms.
    std::size_t serviceCalls() const { return core.captureService->calls().log().size(); }
    // Compares with the file as the constructor wrote it, so a save is recognised by changed
    // content.
    bool wasSaved() const { return core.stateFileBytes() != savedBytes; }

    CoreFixture core;
    std::optional<std::string> savedBytes;
};

TEST_F(MainViewModelRequestsTest, ABurstOfRequestsGivesOneUpdateAfterTheLast) {
    // Three frame-mode changes 50 ms apart, each with a capture request; the last one stands.
    model().setOutputFrameMode(OutputFrameMode::dynamic);
    core.advance(50);
    model().setOutputFrameMode(OutputFrameMode::screen);
    core.advance(50);
    model().setOutputFrameMode(OutputFrameMode::dynamic);
    // The requests come at 0, 50 and 100 ms, so the update is due at 220. This step ends at 219;
    // an update counted from the first request would have run at 120.
    core.advance(119);
    EXPECT_EQ(serviceCalls(), 0u);
    core.advance(1);
    // Three changes end in one configuration and one filter, both sent to the existing stream.
    EXPECT_EQ(core.captureService->calls().count(FakeCaptureCall::updateConfiguration), 1u);
    EXPECT_EQ(core.captureService->calls().count(FakeCaptureCall::updateContentFilter), 1u);
    // The dynamic frame hugs the editor's windows.
    EXPECT_EQ(core.captureEngine->activeCanvasSize().get(), (Size{237, 102}));
    core.advance(1000);
    // A further second brings no late update from the earlier requests. By then 1340 ms have
    // passed since the stream started, so the catalog request at 2000 ms does not disturb the
    // total.
    EXPECT_EQ(serviceCalls(), 2u);
}

TEST_F(MainViewModelRequestsTest, SavesFoldIntoOneAfterTheLastRequest) {
    model().isAlwaysOnTop().set(false);
    // Assigning the property directly requests no save here, so the request is made by hand.
    model().schedulePersistence();
    core.advance(200);
    model().setCanvasBackgroundMode(CanvasBackgroundMode::white);
    // The second request, at 200 ms, moves the save to 500 ms, and this step ends at 499. Had the
    // first request kept its own deadline, the file would have changed at 300.
    core.advance(299);
    EXPECT_FALSE(wasSaved());
    core.advance(1);
    const auto saved = core.readStateFile();
    ASSERT_TRUE(saved.has_value());
    // The one write contains both changes, the earlier as well as the later.
    EXPECT_EQ((*saved)["isAlwaysOnTop"], false);
    EXPECT_EQ((*saved)["canvasBackground"]["mode"], "white");
}

TEST_F(MainViewModelRequestsTest, OverlappingUpdatesEndInTheNewestState) {
    // The first policy's update is still waiting for the service when the second one runs.
    core.captureService->calls().script(FakeCaptureCall::updateContentFilter,
                                        FakeCallOutcome{Milliseconds(300), std::nullopt, false});
    VisibilityPolicy mailOnly;
    mailOnly.allowList.applications = {CoreFixture::mail()};
    VisibilityPolicy secretOnly;
    secretOnly.allowList.applications = {CoreFixture::secret()};
    model().policy().set(mailOnly);
    model().scheduleCaptureUpdate();
    core.advance(150);  // the first update waits for its filter until 420 ms
    model().policy().set(secretOnly);
    model().scheduleCaptureUpdate();
    // The second update is due at 270 ms, while the first waits until 420. This step covers both,
    // so the late answer to the first has arrived before the frame is checked.
    core.advance(1000);
    core.deliverFrame();
    EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_TRUE(core.shows(CoreFixture::kPasswords));
    // Neither the overtaken policy nor the one from the start may show through.
    EXPECT_FALSE(core.shows(CoreFixture::kInbox));
    EXPECT_FALSE(core.shows(CoreFixture::kBudget));
}

// Each operation's requests: the source list fed again, the canvas appearance pushed, a capture
// update 120 ms later, a save 300 ms later; a change equal to the current value makes none.
TEST_F(MainViewModelRequestsTest, SettersMakeTheirRequestsAndNoneForAnEqualValue) {
    // The flags say which of the four consequences a change has. An equal value has none of them,
    // so choosing the same setting again causes no work.
    struct Case {
        const char* label;
        std::function<void(MainViewModel&)> change;
        bool syncsList, pushesCanvas, updatesCapture, saves;
    };
    // Each setter appears with a new value and with the one the session already holds. Canvas mode
    // is the one change that is pushed to the engine without needing a capture update.
    const std::vector<Case> cases{
        {"visibility mode", [](MainViewModel& m) { m.setVisibilityMode(VisibilityMode::blockList); }, true,
         false, true, true},
        {"equal visibility mode", [](MainViewModel& m) { m.setVisibilityMode(VisibilityMode::allowList); },
         false, false, false, false},
        {"frame mode", [](MainViewModel& m) { m.setOutputFrameMode(OutputFrameMode::dynamic); }, false, false,
         true, true},
        {"equal frame mode", [](MainViewModel& m) { m.setOutputFrameMode(OutputFrameMode::screen); }, false,
         false, false, false},
        {"content mode", [](MainViewModel& m) { m.setOutputContentMode(OutputContentMode::fullDesktop); },
         false, true, true, true},
        {"equal content mode", [](MainViewModel& m) { m.setOutputContentMode(OutputContentMode::sanitized); },
         false, false, false, false},
        {"canvas mode", [](MainViewModel& m) { m.setCanvasBackgroundMode(CanvasBackgroundMode::gray); },
         false, true, false, true},
        {"equal canvas mode",
         [](MainViewModel& m) { m.setCanvasBackgroundMode(CanvasBackgroundMode::black); }, false, false,
         false, false},
        {"display", [](MainViewModel& m) { m.selectDisplay(CoreFixture::kSide); }, true, true, true, true},
        {"equal display", [](MainViewModel& m) { m.selectDisplay(CoreFixture::kStudio); }, false, false,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from a separate running session, so a request left waiting by one row
        // cannot show up in the next.
        CoreFixture fixture;
        fixture.addSampleDesktop();
        PersistedAppState state;
        state.policy.allowList.applications = {CoreFixture::editor()};
        state.selectedDisplayID = CoreFixture::kStudio;
        fixture.writeStateFile(CoreFixture::stateJson(state));
        const auto before = fixture.stateFileBytes();
        fixture.compose();
        MainViewModel& m = *fixture.mainViewModel;
        m.start();
        fixture.advance(120);
        fixture.deliverFrame();
        fixture.captureService->calls().clearLog();

        std::vector<std::string> journal;
        // Declared after the journal and therefore destroyed before it, since the callbacks hold a
        // reference to that vector.
        SubscriptionBag observers;
        observers.push_back(
            m.appListViewModel().applications().subscribe([&](const auto&) { journal.push_back("list"); }));
        // The content mode serves as the sign of a canvas push. It is assigned together with the
        // canvas appearance, and subscribers hear of it even when its value is the same, as in the
        // "canvas mode" row.
        observers.push_back(fixture.captureEngine->outputContentMode().subscribe(
            [&](const auto&) { journal.push_back("canvas"); }));
        observers.push_back(fixture.captureEngine->streamStatus().subscribe(
            [&](const auto&) { journal.push_back("capture"); }));
        // A new subscription first reports the current value. Those entries are delivered here and
        // dropped, so the journal begins with the change itself.
        fixture.pump();
        journal.clear();

        c.change(m);
        fixture.advance(119);
        std::vector<std::string> expected;
        if (c.syncsList) expected.push_back("list");
        if (c.pushesCanvas) expected.push_back("canvas");
        // Up to 119 ms only the immediate effects may be present, and the list comes before the
        // canvas.
        EXPECT_EQ(journal, expected);
        fixture.advance(1);
        // At 120 ms the update reports a status, which has to be the newest entry; without an
        // update the journal is empty or ends with an immediate effect.
        EXPECT_EQ(!journal.empty() && journal.back() == "capture", c.updatesCapture);
        // 119 + 1 + 179 makes 299 ms, the last moment before a save; the next millisecond makes it
        // 300.
        fixture.advance(179);
        EXPECT_EQ(fixture.stateFileBytes(), before);
        fixture.advance(1);
        EXPECT_EQ(fixture.stateFileBytes() != before, c.saves);
    }
}

TEST_F(MainViewModelRequestsTest, CustomCanvasWithoutImagePushesNoImage) {
    model().setCanvasBackgroundMode(CanvasBackgroundMode::customImage);
    core.pump();
    EXPECT_EQ(model().canvasBackground().get().mode, CanvasBackgroundMode::customImage);
    EXPECT_EQ(model().canvasBackground().get().imageRelativePath, std::nullopt);
    EXPECT_EQ(core.captureEngine->canvasBackgroundImage().get(), nullptr);
    // Without an image to draw the engine falls back to black, while the chosen mode stays
    // "customImage" in the view model.
    EXPECT_EQ(core.captureEngine->canvasBackgroundColor().get(), Color::black());
}

TEST_F(MainViewModelRequestsTest, VisibilityModeKeepsBothRuleSets) {
    VisibilityPolicy policy = model().policy().get();
    // A rule is placed in the list that is not in use, so both lists hold something different when
    // the mode switches.
    policy.blockList.applications = {CoreFixture::secret()};
    model().policy().set(policy);
    model().setVisibilityMode(VisibilityMode::blockList);
    EXPECT_EQ(model().policy().get().activeRules().applications, std::unordered_set{CoreFixture::secret()});
    model().setVisibilityMode(VisibilityMode::allowList);
    EXPECT_EQ(model().policy().get().activeRules().applications, std::unordered_set{CoreFixture::editor()});
    // Switching there and back changes which list is active and leaves the contents of both alone.
    EXPECT_EQ(model().policy().get().blockList.applications, std::unordered_set{CoreFixture::secret()});
}

TEST_F(MainViewModelRequestsTest, ImportingACanvasImage) {
    test::LogCapture log;
    const auto picture = core.folder / "photo.png";
    // The sample is found relative to this source file, two folders up, so the test needs the
    // source tree when it runs. Copying it gives the picture a name of its own, which must come
    // back as the display name.
    std::filesystem::copy_file(
        std::filesystem::path(__FILE__).parent_path().parent_path() / "Platform" / "data" / "sample.png",
        picture);
    ASSERT_TRUE(model().importCanvasBackground(picture));
    const CanvasBackgroundSelection selection = model().canvasBackground().get();
    EXPECT_EQ(selection.mode, CanvasBackgroundMode::customImage);
    EXPECT_EQ(selection.imageDisplayName, "photo.png");
    ASSERT_TRUE(selection.imageRelativePath.has_value());
    core.advance(300);
    // The file stores a relative path to the imported picture, the same one the selection holds.
    EXPECT_EQ(core.readStateFile()->at("canvasBackground")["imageRelativePath"],
              *selection.imageRelativePath);
    EXPECT_EQ(serviceCalls(), 0u);  // no capture update

    const auto notAnImage = core.folder / "notes.txt";
    test::writeBytes(notAnImage, "just text");
    EXPECT_FALSE(model().importCanvasBackground(notAnImage));
    // A refused import keeps the earlier picture and mode instead of resetting the canvas.
    EXPECT_EQ(model().canvasBackground().get(), selection);
    // Exactly one message: the failure is logged, and the successful import before it logged
    // nothing.
    EXPECT_EQ(log->messages("MainViewModel"),
              (std::vector<std::string>{
                  "Importing canvas background failed: Quillomere only accepts image files for "
                  "the custom background canvas."}));
}

TEST_F(MainViewModelRequestsTest, PanicHideIsNeitherSavedNorKeptByAPreset) {
    model().isPanicHidden().set(true);
    model().scheduleCaptureUpdate();
    core.advance(120);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::panicHidden));
    EXPECT_EQ(core.shownImage(), nullptr);
    // The flag alone requests no save in this test, so another change has to cause one before the
    // file can be searched for it.
    model().setOutputFrameMode(OutputFrameMode::dynamic);  // anything that saves
    core.advance(300);
    const auto saved = core.readStateFile();
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->contains("isPanicHidden"));
    EXPECT_FALSE(saved->contains("activePresetID"));
    // The frame-mode change also ran a capture update in the meantime, and that must not lift the
    // hiding.
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::panicHidden));
}

// Mend: Panic Hide takes effect in the turn it is switched on, not after the pause that folds other
// changes; a change waiting in that pause cannot bring a plan back, and Resume waits as before.
TEST_F(MainViewModelRequestsTest, PanicHideBlanksAtOnceAndResumeWaitsForThePause) {
    // Holding the current stream makes it possible to deliver a frame from it after it was
    // stopped.
    const auto shared = core.captureService->lastStream();
    const int streams = core.captureService->streamsMade();
    model().setOutputFrameMode(OutputFrameMode::dynamic);
    // The frame-mode update is due at 120 ms, so it is still waiting when Panic Hide is switched
    // on at 60.
    core.advance(60);
    model().isPanicHidden().set(true);
    model().scheduleCaptureUpdate();
    // The status is read from the engine without a pump or an advance in between, which shows that
    // the blanking happens within the call itself.
    EXPECT_EQ(core.captureEngine->streamStatus().get(), StreamStatus::blank(OutputBlankReason::panicHidden));
    EXPECT_EQ(core.shownImage(), nullptr);
    EXPECT_EQ(core.captureService->calls().count(FakeCaptureCall::stopCapture), 1u);
    // A frame already on its way from the stopped stream must not bring the picture back.
    shared->deliverFrame();
    core.pump();
    EXPECT_EQ(core.shownImage(), nullptr);

    // Goes far past 120 ms, when the waiting frame-mode update would have run. No new stream and
    // no configuration call means that it left the output alone.
    core.advance(1000);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::panicHidden));
    EXPECT_EQ(core.captureService->streamsMade(), streams);
    EXPECT_EQ(core.captureService->calls().count(FakeCaptureCall::updateConfiguration), 0u);

    model().isPanicHidden().set(false);
    model().scheduleCaptureUpdate();
    core.advance(119);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::panicHidden));
    EXPECT_EQ(core.captureService->streamsMade(), streams);
    core.advance(1);
    // The old stream was stopped and is not taken up again, so resuming creates exactly one more.
    EXPECT_EQ(core.captureService->streamsMade(), streams + 1);
    core.deliverFrame();
    EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_NE(core.shownImage(), nullptr);
}

// Mend: a change made just before quitting is written by the shell's call at termination.
TEST_F(MainViewModelRequestsTest, PendingSaveIsWrittenAtOnceOnRequest) {
    // A call with nothing waiting must not write, since the file would otherwise be touched at
    // every quit.
    model().savePendingStateNow();
    EXPECT_FALSE(wasSaved());  // nothing was pending

    model().setOutputFrameMode(OutputFrameMode::dynamic);
    // 100 ms is well inside the 300 ms pause, so the change is still unsaved and the file can
    // change through the explicit call alone.
    core.advance(100);
    EXPECT_FALSE(wasSaved());
    model().savePendingStateNow();
    ASSERT_TRUE(wasSaved());
    EXPECT_EQ(core.readStateFile()->at("outputFrameMode"), "dynamic");

    // The save it replaced does not come back later.
    std::filesystem::remove(core.stateFilePath());
    // The file was removed so that any further write would recreate it. The original deadline
    // passes here, and the call after it again finds nothing waiting.
    core.advance(1000);
    EXPECT_FALSE(core.stateFileBytes().has_value());
    model().savePendingStateNow();
    EXPECT_FALSE(core.stateFileBytes().has_value());
}

TEST_F(MainViewModelRequestsTest, DestroyedViewModelRunsNoPendingRequest) {
    model().setOutputFrameMode(OutputFrameMode::dynamic);
    // The update and the save requested above are both still waiting when the view models go away.
    core.outputViewModel.reset();
    core.mainViewModel.reset();
    core.advance(1000);
    EXPECT_FALSE(wasSaved());
    // The discovery service lives on and may still request catalogs, so those calls are allowed.
    // Any other call would come from the destroyed view model's update.
    EXPECT_EQ(serviceCalls(), core.captureService->calls().count(FakeCaptureCall::getShareableContent));
}

}  // namespace
}  // namespace qm
