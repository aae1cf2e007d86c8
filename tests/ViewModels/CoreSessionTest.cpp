#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/CoreFixture.h"

namespace qm {
namespace {

using test::CoreFixture;

// The whole core, from a first launch to a running sanitized stream, through the changes a user
// makes in the control window, checked on the composed frames and on the state file at each step.
class CoreSessionTest : public ::testing::Test {
  protected:
    CoreSessionTest() {
        core.addSampleDesktop();
        core.compose();
        core.pump();
    }

    MainViewModel& model() { return *core.mainViewModel; }
    ShareableApp listed(const AppIdentity& identity) {
        for (const auto& app : model().appListViewModel().applications().get())
            if (app.identity == identity) return app;
        ADD_FAILURE() << "not listed: " << identity.applicationName;
        return {};
    }
    // What the source list does when an application's checkbox changes.
    void checkApplication(const AppIdentity& identity, bool included) {
        const ShareableApp app = listed(identity);
        VisibilityPolicy policy = model().policy().get();
        policy.setApplication(app.identity, model().windowIdentities(app), included);
        model().policy().set(policy);
        model().syncAppList();
        model().scheduleCaptureUpdate();
        model().schedulePersistence();
    }
    // Lets the capture update and the save run, then takes a frame.
    void settle() {
        core.advance(300);
        core.deliverFrame();
    }
    // The windows of the sample desktop whose pixels are in the output now.
    std::vector<std::uint32_t> shownWindows() const {
        std::vector<std::uint32_t> shown;
        for (auto id : {CoreFixture::kBudget, CoreFixture::kNotes, CoreFixture::kFar, CoreFixture::kInbox,
                        CoreFixture::kPasswords, CoreFixture::kOwnOutput})
            if (core.shows(id)) shown.push_back(id);
        return shown;
    }
    nlohmann::json saved() const { return core.readStateFile().value_or(nlohmann::json()); }

    CoreFixture core;
};

TEST_F(CoreSessionTest, FromLaunchThroughChangesPresetsAndPanicHide) {
    using V = std::vector<std::uint32_t>;
    model().start();
    settle();
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::nothingSelected));
    EXPECT_EQ(core.shownImage(), nullptr);
    EXPECT_FALSE(core.readStateFile().has_value());

    // The editor allowed: a sanitized stream of its two windows on the studio display.
    checkApplication(CoreFixture::editor(), true);
    settle();
    EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_EQ(shownWindows(), (V{CoreFixture::kBudget, CoreFixture::kNotes}));
    EXPECT_EQ(saved()["policy"]["allowList"]["applications"][0]["bundleIdentifier"], "org.example.Editor");
    EXPECT_EQ(saved()["selectedDisplayID"], CoreFixture::kStudio);
    EXPECT_EQ(model().sourceSummary(), "3 apps \u2022 4 windows");

    // One of its windows unchecked.
    const ShareableApp editor = listed(CoreFixture::editor());
    model().toggleWindow(editor.windows.at(1), editor);  // "Notes", after the active "Budget"
    settle();
    EXPECT_EQ(shownWindows(), (V{CoreFixture::kBudget}));
    EXPECT_EQ(saved()["policy"]["allowList"]["windows"][0]["windowTitle"], "Budget");

    // The block list, with the secret application blocked: everything else, never the program itself.
    model().setVisibilityMode(VisibilityMode::blockList);
    checkApplication(CoreFixture::secret(), true);
    settle();
    EXPECT_EQ(shownWindows(), (V{CoreFixture::kBudget, CoreFixture::kNotes, CoreFixture::kInbox}));
    EXPECT_EQ(saved()["policy"]["mode"], "blockList");
    EXPECT_EQ(model().visibilityState(listed(CoreFixture::secret())), SourceVisibilityState::hidden);

    // Kept as a custom preset, then left, then applied again.
    const auto standup = model().createCustomPreset("Standup");
    ASSERT_TRUE(standup.has_value());
    model().savePreset(*standup);
    EXPECT_EQ(model().activePresetTitle(), "Standup");
    model().setVisibilityMode(VisibilityMode::allowList);
    settle();
    EXPECT_EQ(shownWindows(), (V{CoreFixture::kBudget}));
    EXPECT_EQ(model().activePresetTitle(), std::nullopt);
    EXPECT_EQ(saved()["presets"][0]["title"], "Standup");
    EXPECT_EQ(saved()["presets"][0]["policy"]["mode"], "blockList");

    model().applyPreset(*standup);
    settle();
    EXPECT_EQ(shownWindows(), (V{CoreFixture::kBudget, CoreFixture::kNotes, CoreFixture::kInbox}));
    EXPECT_EQ(model().activePresetTitle(), "Standup");
    EXPECT_EQ(saved()["policy"]["mode"], "blockList");

    // Panic Hide: the output empties with the update, and nothing the stopping stream still sends
    // shows; nothing is saved.
    const auto beforeHide = core.stateFileBytes();
    core.captureService->calls().script(FakeCaptureCall::stopCapture,
                                        FakeCallOutcome{Milliseconds(50), std::nullopt, false});
    const auto hiddenStream = core.captureService->lastStream();
    model().isPanicHidden().set(true);
    model().scheduleCaptureUpdate();
    core.advance(120);
    EXPECT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::panicHidden));
    EXPECT_EQ(core.shownImage(), nullptr);
    hiddenStream->deliverFrame();
    core.advance(1000);
    EXPECT_EQ(hiddenStream->state(), FakeCaptureStream::State::stopped);
    EXPECT_EQ(core.shownImage(), nullptr);
    EXPECT_FALSE(core.outputViewModel->hasDisplayedFrame().get());
    EXPECT_EQ(core.outputViewModel->blankTitle(), "Quillomere Output Is Blank");
    EXPECT_EQ(core.stateFileBytes(), beforeHide);

    // Resumed: a new stream with the same sanitized picture.
    const int streams = core.captureService->streamsMade();
    model().isPanicHidden().set(false);
    model().scheduleCaptureUpdate();
    settle();
    EXPECT_EQ(core.captureService->streamsMade(), streams + 1);
    EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_EQ(shownWindows(), (V{CoreFixture::kBudget, CoreFixture::kNotes, CoreFixture::kInbox}));
    EXPECT_EQ(core.stateFileBytes(), beforeHide);

    // A relaunch from the saved file comes back to the same picture, on the same display.
    CoreFixture next;
    next.addSampleDesktop();
    test::writeBytes(next.stateFilePath(), *core.stateFileBytes());
    next.compose();
    next.pump();
    next.mainViewModel->start();
    next.advance(120);
    next.deliverFrame();
    EXPECT_EQ(next.mainViewModel->selectedDisplayID().get(), CoreFixture::kStudio);
    EXPECT_TRUE(next.shows(CoreFixture::kInbox));
    EXPECT_FALSE(next.shows(CoreFixture::kPasswords));
    EXPECT_FALSE(next.shows(CoreFixture::kOwnOutput));
    EXPECT_EQ(next.mainViewModel->customPresets().size(), 1u);
}

}  // namespace
}  // namespace qm
