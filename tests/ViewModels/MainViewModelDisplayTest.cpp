#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Support/CoreFixture.h"

namespace qm {
namespace {

using test::CoreFixture;

// Which display is selected and captured as catalogs come and go.
class MainViewModelDisplayTest : public ::testing::Test {
  protected:
    MainViewModelDisplayTest() {
        core.addSampleDesktop();
        PersistedAppState state;
        state.policy.allowList.applications = {CoreFixture::editor()};
        state.selectedDisplayID = CoreFixture::kSide;
        core.writeStateFile(CoreFixture::stateJson(state));
        savedBytes = core.stateFileBytes();
    }

    void launch() {
        core.compose();
        captured =
            core.captureEngine->activeDisplay().subscribe([this](const std::optional<ShareableDisplay>& d) {
                if (d) capturedDisplays.insert(d->id);
            });
        core.pump();
        model().start();
        core.advance(120);
        core.deliverFrame();
    }
    MainViewModel& model() { return *core.mainViewModel; }
    void failNextRefresh() {
        core.captureService->calls().script(
            FakeCaptureCall::getShareableContent,
            FakeCallOutcome{Milliseconds(0), Error{"The service went away."}, false});
    }

    CoreFixture core;
    std::optional<std::string> savedBytes;
    Subscription captured;
    std::set<std::uint32_t> capturedDisplays;
};

// Mend: the empty catalogs at launch and after a failed refresh no longer clear the selection.
TEST_F(MainViewModelDisplayTest, TheSavedDisplayIsRestoredAndSurvivesAFailedRefresh) {
    launch();
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
    EXPECT_TRUE(core.shows(CoreFixture::kFar));

    failNextRefresh();
    core.advance(2000);
    EXPECT_TRUE(model().displays().get().empty());
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
    core.advance(120);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::contentUnavailable));

    core.advance(2000);
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
    core.advance(120);
    core.deliverFrame();
    EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_TRUE(core.shows(CoreFixture::kFar));
    // The output never switched to the other screen on the way.
    EXPECT_EQ(capturedDisplays, std::set<std::uint32_t>{CoreFixture::kSide});
    // Keeping the selection saved nothing by itself.
    EXPECT_EQ(core.stateFileBytes(), savedBytes);
}

// With the saved display kept, an update that runs before the first catalog finds that display not
// (yet) listed rather than no display at all.
TEST_F(MainViewModelDisplayTest, AnUpdateBeforeTheFirstCatalogFindsTheDisplayUnavailable) {
    core.captureService->calls().script(FakeCaptureCall::getShareableContent,
                                        FakeCallOutcome{Milliseconds(500), std::nullopt, false});
    core.compose();
    core.pump();
    model().start();
    core.advance(120);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::contentUnavailable));
    core.advance(380);
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
    core.advance(120);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::starting());
}

TEST_F(MainViewModelDisplayTest, ACatalogWithoutTheSelectedDisplayMovesToItsFirst) {
    launch();
    core.platform.desktop->removeDisplay(CoreFixture::kSide);
    core.advance(2000);
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kStudio);
    core.advance(120);
    core.deliverFrame();
    EXPECT_TRUE(core.shows(CoreFixture::kBudget));
}

// Mend: "No Display" pauses the output until the user or a preset picks a display again.
TEST_F(MainViewModelDisplayTest, NoDisplayHoldsAcrossCatalogs) {
    launch();
    model().selectDisplay(std::nullopt);
    core.advance(120);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::noDisplaySelected));
    EXPECT_EQ(core.shownImage(), nullptr);
    core.advance(6000);  // three catalogs
    EXPECT_EQ(model().selectedDisplayID().get(), std::nullopt);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::noDisplaySelected));
    EXPECT_FALSE(core.readStateFile()->contains("selectedDisplayID"));
    // Choosing it again while it holds is no change: no assignment, no save.
    int assignments = 0;
    auto counter = model().selectedDisplayID().subscribe([&](const auto&) { ++assignments; });
    core.pump();
    std::filesystem::remove(core.stateFilePath());
    model().selectDisplay(std::nullopt);
    core.advance(300);
    EXPECT_EQ(assignments, 1);  // the value current at subscription only
    EXPECT_FALSE(core.stateFileBytes().has_value());
    // An empty catalog in between changes nothing either.
    failNextRefresh();
    core.advance(2000);
    core.advance(2000);
    EXPECT_EQ(model().selectedDisplayID().get(), std::nullopt);

    model().selectDisplay(CoreFixture::kStudio);
    core.advance(120);
    core.deliverFrame();
    EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_TRUE(core.shows(CoreFixture::kBudget));
    // Once a display is chosen again, losing it moves the selection as usual.
    core.platform.desktop->removeDisplay(CoreFixture::kStudio);
    core.advance(2000);
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
}

TEST_F(MainViewModelDisplayTest, NoDisplayChosenBeforeAnyCatalogHoldsToo) {
    core.compose();
    core.pump();
    model().selectDisplay(std::nullopt);
    model().start();
    core.advance(4000);
    EXPECT_EQ(model().selectedDisplayID().get(), std::nullopt);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::noDisplaySelected));
    EXPECT_EQ(core.captureService->streamsMade(), 0);
}

}  // namespace
}  // namespace qm
