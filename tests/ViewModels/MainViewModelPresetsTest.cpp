/*
 * Exercises the preset list of a running view model: creating, renaming, ordering, deleting,
 * saving, applying, resetting and comparing with the current state. The fixture composes and
 * starts the program without a state file, so the tests begin with the two built-in presets and
 * the first display selected. List changes appear immediately in presets(), while their save
 * reaches the file 300 ms later. takeSave() moves the clock past that pause and compares file
 * bytes, so it has to be called between steps whose saves are to be told apart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/CoreFixture.h"

namespace qm {
namespace {

using test::CoreFixture;

class MainViewModelPresetsTest : public ::testing::Test {
  protected:
    // The pump delivers the first catalog, which later tests need for choosing a display. The
    // file's bytes are then taken as the starting point for takeSave().
    MainViewModelPresetsTest() {
        core.addSampleDesktop();
        core.compose();
        model().start();
        core.pump();
        savedBytes = core.stateFileBytes();
    }

    MainViewModel& model() { return *core.mainViewModel; }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& p : core.mainViewModel->presets().get()) out.push_back(p.title);
        return out;
    }
    // True once a save has been written since the last call.
    bool takeSave() {
        // A pending save is written after 300 ms without a newer request. Since the capture pause
        // is 120 ms, a waiting capture update runs during this step as well.
        core.advance(300);
        const auto now = core.stateFileBytes();
        const bool changed = now != savedBytes;
        // Moving the reference forward makes each call report just the changes since the previous
        // one. A save that writes identical bytes counts as none.
        savedBytes = now;
        return changed;
    }
    // The reference points into the view model's list, so look the preset up again after anything
    // that changes that list.
    const SharePreset& presetNamed(const std::string& title) {
        for (const auto& p : model().presets().get())
            if (p.title == title) return p;
        // Throwing fails the test with the missing title, where there would be no element to refer
        // to.
        throw std::runtime_error("no preset " + title);
    }

    CoreFixture core;
    std::optional<std::string> savedBytes;
};

TEST_F(MainViewModelPresetsTest, CustomPresetsComeFirstAndAreLimitedToTwo) {
    EXPECT_EQ(titles(), (std::vector<std::string>{"Presentation", "Meeting"}));
    const auto first = model().createCustomPreset("  Standup ");
    ASSERT_TRUE(first.has_value());
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // that the id begins with "custom.".
    EXPECT_EQ(first->rfind("custom.", 0), 0u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Standup", "Presentation", "Meeting"}));
    ASSERT_TRUE(takeSave());
    const auto saved = core.readStateFile();
    // The file keeps the order of the list: the custom preset at index 0, the first built-in one
    // at index 1.
    EXPECT_EQ((*saved)["presets"][0]["title"], "Standup");
    EXPECT_EQ((*saved)["presets"][1]["id"], "presentation");
    // It takes nothing of the current state and does not become active.
    EXPECT_FALSE(presetNamed("Standup").hasSavedConfiguration());
    EXPECT_EQ(model().activePresetID().get(), std::nullopt);

    ASSERT_TRUE(model().createCustomPreset("Review").has_value());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Standup", "Review", "Presentation", "Meeting"}));
    // Two custom presets exist by now, so a third is refused although its name is free.
    EXPECT_EQ(model().createCustomPreset("Third"), std::nullopt);
    EXPECT_EQ(model().validatePresetName("Third", std::nullopt),
              "You have reached the maximum limit of 2 custom presets.");
    // The limit is reached here too, yet the message is about the name: a duplicate is reported
    // ahead of the limit. The comparison ignores case.
    EXPECT_EQ(model().validatePresetName("standup", std::nullopt), "A preset with this name already exists.");
    // Names of built-in presets are taken as well, in any case.
    EXPECT_EQ(model().createCustomPreset("MEETING"), std::nullopt);
    EXPECT_EQ(titles().size(), 4u);
    EXPECT_EQ(model().builtInPresets().size(), 2u);
    EXPECT_EQ(model().customPresets().size(), 2u);
}

TEST_F(MainViewModelPresetsTest, RenamingDeletingAndMoving) {
    const std::string a = *model().createCustomPreset("Alpha");
    const std::string b = *model().createCustomPreset("Beta");
    takeSave();

    // Three refusals: a built-in preset, an unknown id, and a name that another preset holds in
    // different case. The takeSave() after them checks that a refused rename requests no save.
    EXPECT_FALSE(model().renamePreset("presentation", "Slides"));
    EXPECT_FALSE(model().renamePreset("custom.none", "Slides"));
    EXPECT_FALSE(model().renamePreset(a, "beta"));
    EXPECT_FALSE(takeSave());
    // A preset does not clash with its own name, so changing just its case is allowed, and the
    // spaces around it are trimmed as on creation.
    EXPECT_TRUE(model().renamePreset(a, " ALPHA "));
    EXPECT_EQ(titles(), (std::vector<std::string>{"ALPHA", "Beta", "Presentation", "Meeting"}));
    EXPECT_TRUE(takeSave());

    // Moving past either end changes nothing and saves nothing.
    model().moveCustomPreset(a, false);
    model().moveCustomPreset(b, true);
    model().moveCustomPreset("meeting", true);
    EXPECT_FALSE(takeSave());
    model().moveCustomPreset(a, true);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Beta", "ALPHA", "Presentation", "Meeting"}));
    EXPECT_TRUE(takeSave());

    // Built-in presets cannot be deleted, and an unknown id is ignored; neither leads to a save.
    model().deletePreset("meeting");
    model().deletePreset("custom.none");
    EXPECT_FALSE(takeSave());
    // Applying makes Beta active although nothing was ever saved into it, so the deletion below
    // has an active preset to clear.
    model().applyPreset(b);
    ASSERT_EQ(model().activePresetID().get(), b);
    model().deletePreset(b);
    EXPECT_EQ(model().activePresetID().get(), std::nullopt);
    EXPECT_EQ(titles(), (std::vector<std::string>{"ALPHA", "Presentation", "Meeting"}));
    EXPECT_TRUE(takeSave());
}

TEST_F(MainViewModelPresetsTest, SavingAndApplyingAPreset) {
    VisibilityPolicy policy;
    policy.allowList.applications = {CoreFixture::editor()};
    // The policy is assigned directly, bypassing the setters; savePreset() has to read the value
    // current at the time of the call.
    model().policy().set(policy);
    model().selectDisplay(CoreFixture::kSide);
    model().setOutputFrameMode(OutputFrameMode::dynamic);
    model().savePreset("meeting");
    const SharePreset& meeting = presetNamed("Meeting");
    EXPECT_EQ(meeting.policy, policy);
    EXPECT_EQ(meeting.selectedDisplayID, CoreFixture::kSide);
    EXPECT_EQ(meeting.outputFrameMode, OutputFrameMode::dynamic);
    // The fixture's clock gives a fixed date, so the stamp can be compared exactly, down to the
    // second in UTC.
    EXPECT_EQ(isoDateText(meeting.lastUpdated), "2024-05-01T09:30:00Z");
    EXPECT_EQ(model().activePresetID().get(), "meeting");
    EXPECT_EQ(model().activePresetTitle(), "Meeting");
    ASSERT_TRUE(takeSave());
    // Without custom presets "presentation" is at index 0 and "meeting" at index 1.
    EXPECT_EQ(core.readStateFile()->at("presets")[1]["lastUpdated"], "2024-05-01T09:30:00Z");

    // Any change away from it hides its title but keeps it active.
    model().setOutputFrameMode(OutputFrameMode::screen);
    EXPECT_EQ(model().activePresetTitle(), std::nullopt);
    EXPECT_EQ(model().activePresetID().get(), "meeting");

    // Policy, display and panic flag are all moved away, in addition to the frame mode above, so
    // that each one must be brought back by applying the preset.
    model().policy().set(VisibilityPolicy{});
    model().selectDisplay(CoreFixture::kStudio);
    model().isPanicHidden().set(true);
    model().applyPreset("meeting");
    EXPECT_EQ(model().policy().get(), policy);
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
    EXPECT_EQ(model().outputFrameMode().get(), OutputFrameMode::dynamic);
    // Applying a preset also lifts Panic Hide, otherwise the restored output would stay hidden.
    EXPECT_FALSE(model().isPanicHidden().get());
    EXPECT_EQ(model().activePresetTitle(), "Meeting");
    // The application list receives the policy within the call, before any turn or pause has run.
    EXPECT_EQ(model().appListViewModel().policy, policy);
    core.advance(120);
    core.deliverFrame();
    EXPECT_TRUE(core.shows(CoreFixture::kFar));

    // An unknown id leaves the active preset in place instead of clearing it.
    model().applyPreset("custom.none");
    EXPECT_EQ(model().activePresetID().get(), "meeting");
}

TEST_F(MainViewModelPresetsTest, APresetWithoutDisplayKeepsOrChoosesOne) {
    model().selectDisplay(CoreFixture::kSide);
    // A built-in preset that was never saved names no display, so applying it keeps the side
    // display and does not fall back to the first one.
    model().applyPreset("presentation");
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kSide);
    // After "No Display" a preset picks the first display, and later catalogs leave it.
    model().selectDisplay(std::nullopt);
    model().applyPreset("presentation");
    EXPECT_EQ(model().selectedDisplayID().get(), CoreFixture::kStudio);
}

TEST_F(MainViewModelPresetsTest, ResettingAPreset) {
    // Never saved: nothing happens.
    model().resetPreset("presentation");
    EXPECT_FALSE(takeSave());

    // The active preset stays active when the current state equals the default content.
    model().savePreset("presentation");
    takeSave();
    model().resetPreset("presentation");
    EXPECT_FALSE(presetNamed("Presentation").hasSavedConfiguration());
    EXPECT_EQ(model().activePresetID().get(), "presentation");
    EXPECT_TRUE(takeSave());

    // It is cleared when the reset content no longer matches.
    model().setOutputFrameMode(OutputFrameMode::dynamic);
    // The saved content has the dynamic frame, and the reset returns it to the screen frame. The
    // current state stays dynamic, so the two differ and the active id is dropped.
    model().savePreset("meeting");
    model().resetPreset("meeting");
    EXPECT_EQ(model().activePresetID().get(), std::nullopt);
    const SharePreset& meeting = presetNamed("Meeting");
    // A reset replaces the content but keeps the identity: same id, category and kind. The date
    // goes back to the distant past, the mark of a preset without a save.
    EXPECT_EQ(meeting.id, "meeting");
    EXPECT_EQ(meeting.category, PresetCategory::builtIn);
    EXPECT_EQ(meeting.builtInKind, BuiltInPresetKind::meeting);
    EXPECT_EQ(meeting.lastUpdated, kDistantPast);
}

TEST_F(MainViewModelPresetsTest, MatchingTheCurrentState) {
    // A new custom preset has the default content, like the view model at this point; with the
    // side display named and selected, both sides are equal before any edit.
    SharePreset preset = SharePreset::custom("x");
    preset.selectedDisplayID = CoreFixture::kSide;
    struct Case {
        const char* label;
        std::function<void(SharePreset&)> edit;
        bool matches;
    };
    // Each row changes one thing in the preset. Rules of the list not in use and a mere image name
    // count as differences; a missing display and the date do not.
    const std::vector<Case> cases{
        {"display named and selected", [](SharePreset&) {}, true},
        {"no display named", [](SharePreset& p) { p.selectedDisplayID.reset(); }, true},
        {"another display", [](SharePreset& p) { p.selectedDisplayID = CoreFixture::kStudio; }, false},
        {"another mode", [](SharePreset& p) { p.policy.mode = VisibilityMode::blockList; }, false},
        {"a rule of the idle list",
         [](SharePreset& p) { p.policy.blockList.applications = {CoreFixture::mail()}; }, false},
        {"another frame", [](SharePreset& p) { p.outputFrameMode = OutputFrameMode::dynamic; }, false},
        {"another content", [](SharePreset& p) { p.outputContentMode = OutputContentMode::fullDesktop; },
         false},
        {"an image name", [](SharePreset& p) { p.canvasBackground.imageDisplayName = "a.png"; }, false},
        {"the date does not count", [](SharePreset& p) { p.lastUpdated = Date{std::chrono::seconds{5}}; },
         true},
    };
    model().selectDisplay(CoreFixture::kSide);
    for (const auto& c : cases) {
        // Every row edits its own copy, so differences do not add up from row to row.
        SharePreset edited = preset;
        c.edit(edited);
        EXPECT_EQ(model().presetMatchesCurrentState(edited), c.matches) << c.label;
    }
    // With no display selected, a preset that names one can no longer match, even though the rest
    // is equal.
    model().selectDisplay(std::nullopt);
    EXPECT_FALSE(model().presetMatchesCurrentState(preset));
}

}  // namespace
}  // namespace qm
