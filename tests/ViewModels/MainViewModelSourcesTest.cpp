/*
 * Checks how the main view model turns visibility rules into the answers the source list shows,
 * and how toggling a window rewrites those rules. The fixture brings up a sample desktop and
 * starts the model once per test. Tests then take entries out of the list with app(), derive
 * window identities from them, install a policy and compare what the model reports. The expected
 * values assume the studio display stays selected, except where a test selects another. The last
 * test follows a toggle further, through the capture engine to the delivered frame and the saved
 * state file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/CoreFixture.h"

namespace qm {
namespace {

using test::CoreFixture;
using S = SourceVisibilityState;

// The sample desktop discovered, the studio display selected, nothing allowed yet.
class MainViewModelSourcesTest : public ::testing::Test {
  protected:
    // The desktop is filled before composing and starting, so that the first discovery already
    // finds the displays and windows. The final pump() lets that discovery finish; without it
    // app() could find no entry to return.
    MainViewModelSourcesTest() {
        core.addSampleDesktop();
        core.compose();
        model().start();
        core.pump();
    }

    MainViewModel& model() { return *core.mainViewModel; }
    // The source list's entry of an application on the selected display.
    ShareableApp app(const AppIdentity& identity) {
        // The entry is returned as a copy, so tests can rename it or cut its windows without
        // changing what the model holds.
        for (const auto& a : model().appListViewModel().applications().get())
            if (a.identity == identity) return a;
        // ADD_FAILURE does not stop the test: the miss is recorded and the caller goes on with an
        // empty entry, so later failures in the same test may only follow from this one.
        ADD_FAILURE() << "no entry for " << identity.applicationName;
        return {};
    }
    // Looks only among the windows the entry itself carries. An id that is missing there fails the
    // test, and a default window comes back.
    ShareableWindow window(const ShareableApp& a, std::uint32_t id) {
        for (const auto& w : a.windows)
            if (w.id == id) return w;
        ADD_FAILURE() << "no window " << id;
        return {};
    }
    // Title and id are taken from the listed window instead of being written out in the test, so a
    // rule built from this names the window just as the list does.
    WindowIdentity identity(const ShareableApp& a, std::uint32_t id) {
        const ShareableWindow w = window(a, id);
        return WindowIdentity{w.application, w.title, w.id};
    }
    // Replaces the whole policy, so no rule of an earlier case in a loop survives into the next
    // one.
    void setPolicy(VisibilityPolicy policy) { model().policy().set(std::move(policy)); }

    CoreFixture core;
};

TEST_F(MainViewModelSourcesTest, WindowIdentitiesComeFromTheSelectedDisplay) {
    const ShareableApp editor = app(CoreFixture::editor());
    // The comparison is by vector, so the order counts too: Budget before Notes.
    EXPECT_EQ(model().windowIdentities(editor),
              (std::vector<WindowIdentity>{identity(editor, CoreFixture::kBudget),
                                           identity(editor, CoreFixture::kNotes)}));
    // An application the catalog no longer lists answers with its own windows.
    ShareableApp gone = editor;
    // Only the name changes, while the windows still come from the editor. Cutting them to one
    // tells the two sources apart: the catalog's editor would give two identities, the entry's own
    // windows give one.
    gone.identity = AppIdentity{"org.example.Gone", "Gone"};
    gone.windows.resize(1);
    EXPECT_EQ(model().windowIdentities(gone).size(), 1u);
}

TEST_F(MainViewModelSourcesTest, VisibilityStates) {
    const ShareableApp editor = app(CoreFixture::editor());
    const WindowIdentity budget = identity(editor, CoreFixture::kBudget);
    const WindowIdentity notes = identity(editor, CoreFixture::kNotes);
    struct Case {
        const char* label;
        VisibilityMode mode;
        RuleSet rules;
        // True when the application has a rule of its own or when its windows on this display are
        // all named singly. What that means depends on the mode: a listed application is shown
        // under the allow list and hidden under the block list, while one rule out of two windows
        // is partial in both.
        bool listed;
        S state;
    };
    const std::vector<Case> cases{
        {"allow, nothing", VisibilityMode::allowList, {}, false, S::hidden},
        {"allow, application", VisibilityMode::allowList, {{CoreFixture::editor()}, {}}, true, S::shown},
        {"allow, one window", VisibilityMode::allowList, {{}, {budget}}, false, S::partial},
        {"allow, every window singly", VisibilityMode::allowList, {{}, {budget, notes}}, true, S::shown},
        {"block, nothing", VisibilityMode::blockList, {}, false, S::shown},
        {"block, application", VisibilityMode::blockList, {{CoreFixture::editor()}, {}}, true, S::hidden},
        {"block, one window", VisibilityMode::blockList, {{}, {budget}}, false, S::partial},
        {"block, every window singly", VisibilityMode::blockList, {{}, {budget, notes}}, true, S::hidden},
        // The window on the other display does not count for this one.
        {"allow, window of another display",
         VisibilityMode::allowList,
         {{}, {WindowIdentity{CoreFixture::editor(), "Far", CoreFixture::kFar}}},
         false,
         S::hidden},
    };
    for (const auto& c : cases) {
        VisibilityPolicy policy;
        policy.mode = c.mode;
        // activeRules() gives the list the mode puts in force, so the mode has to be set first;
        // the other way round the rules could land in the idle list.
        policy.activeRules() = c.rules;
        setPolicy(policy);
        EXPECT_EQ(model().isAppListed(editor), c.listed) << c.label;
        EXPECT_EQ(model().visibilityState(editor), c.state) << c.label;
        // The batch for the list answers the same, also for an entry a search left with one window:
        // both count every window the catalog lists for the application.
        ShareableApp searched = editor;
        // If only the remaining window counted and it were Budget, the case with a single allowed
        // window would answer shown here instead of partial.
        searched.windows.resize(1);
        const auto checks = model().sourceChecks({editor, searched});
        ASSERT_EQ(checks.size(), 2u);
        for (const auto& check : checks) {
            EXPECT_EQ(check.isListed, c.listed) << c.label;
            EXPECT_EQ(check.visibility, c.state) << c.label;
        }
    }
}

// With no catalog entry to consult, the answer has to come from the windows of the entry passed
// in. It has two and one is allowed, hence partial.
TEST_F(MainViewModelSourcesTest, SourceChecksOfAnApplicationTheCatalogNoLongerLists) {
    ShareableApp gone = app(CoreFixture::editor());
    gone.identity = AppIdentity{"org.example.Gone", "Gone"};
    // Each window names its application as well, and window identities are built from that field,
    // so it has to change together with the entry.
    for (auto& w : gone.windows) w.application = gone.identity;
    VisibilityPolicy policy;
    policy.allowList.windows.insert(WindowIdentity{gone.identity, gone.windows[0].title, gone.windows[0].id});
    setPolicy(policy);
    const auto checks = model().sourceChecks({gone});
    // Ends the test here on a wrong size, because the lines below index the first element.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].isListed, model().isAppListed(gone));
    EXPECT_EQ(checks[0].visibility, S::partial);
    EXPECT_EQ(model().visibilityState(gone), S::partial);
}

TEST_F(MainViewModelSourcesTest, TogglingWindows) {
    const ShareableApp editor = app(CoreFixture::editor());
    const ShareableWindow budget = window(editor, CoreFixture::kBudget);
    const ShareableWindow notes = window(editor, CoreFixture::kNotes);
    struct Case {
        const char* label;
        VisibilityMode mode;
        RuleSet before;
        ShareableWindow toggled;
        RuleSet after;
    };
    // Rules are kept in their shortest form. With Budget allowed, adding Notes covers both
    // windows, so the two window rules become one application rule. Toggling Budget while the
    // application is listed goes the other way: the application rule is dropped and Notes, the
    // remaining sibling, gets a rule of its own.
    const std::vector<Case> cases{
        {"include a window",
         VisibilityMode::allowList,
         {},
         budget,
         {{}, {identity(editor, CoreFixture::kBudget)}}},
        {"exclude it again",
         VisibilityMode::allowList,
         {{}, {identity(editor, CoreFixture::kBudget)}},
         budget,
         {}},
        {"the last sibling makes the application",
         VisibilityMode::allowList,
         {{}, {identity(editor, CoreFixture::kBudget)}},
         notes,
         {{CoreFixture::editor()}, {}}},
        {"a window of a listed application is excluded",
         VisibilityMode::allowList,
         {{CoreFixture::editor()}, {}},
         budget,
         {{}, {identity(editor, CoreFixture::kNotes)}}},
        {"block list", VisibilityMode::blockList, {}, notes, {{}, {identity(editor, CoreFixture::kNotes)}}},
        // Another open window's rule, though it names the toggled window's title, stays; a stale one goes.
        {"unchecking leaves the rule of another open window of that title",
         VisibilityMode::blockList,
         {{},
          {identity(editor, CoreFixture::kBudget),
           WindowIdentity{CoreFixture::editor(), "Budget", CoreFixture::kNotes},
           WindowIdentity{CoreFixture::editor(), "Budget", 999u}}},
         budget,
         {{}, {WindowIdentity{CoreFixture::editor(), "Budget", CoreFixture::kNotes}}}},
    };
    for (const auto& c : cases) {
        VisibilityPolicy policy;
        policy.mode = c.mode;
        policy.activeRules() = c.before;
        // A rule of the list not in force, which a toggle must leave alone.
        RuleSet& idle = c.mode == VisibilityMode::allowList ? policy.blockList : policy.allowList;
        idle.windows.insert(WindowIdentity{CoreFixture::mail(), "Inbox", CoreFixture::kInbox});
        const RuleSet idleBefore = idle;
        setPolicy(policy);
        // The entry goes along with the window because its siblings decide whether the rules merge
        // into an application rule or split into window rules.
        model().toggleWindow(c.toggled, editor);
        const VisibilityPolicy& now = model().policy().get();
        EXPECT_EQ(now.activeRules(), c.after) << c.label;
        EXPECT_EQ(c.mode == VisibilityMode::allowList ? now.blockList : now.allowList, idleBefore) << c.label;
        // The list model sees the new policy at once.
        EXPECT_EQ(model().appListViewModel().policy, now) << c.label;
    }
}

TEST_F(MainViewModelSourcesTest, Texts) {
    EXPECT_EQ(model().selectedDisplayName(), "Studio");
    // Editor (2 windows), Mail and Secret (1 each) on the studio display.
    EXPECT_EQ(model().sourceSummary(), "3 apps \u2022 4 windows");
    // Name and summary both follow the selection without a pump() in between.
    model().selectDisplay(CoreFixture::kSide);
    EXPECT_EQ(model().selectedDisplayName(), "Side");
    EXPECT_EQ(model().sourceSummary(), "1 apps \u2022 1 windows");
    model().selectDisplay(std::nullopt);
    EXPECT_EQ(model().selectedDisplayName(), "Not Selected");

    struct Case {
        RuleSet rules;
        const char* text;
    };
    const std::vector<Case> cases{
        {{}, "0 rules"},
        {{{CoreFixture::editor()}, {}}, "1 rule"},
        {{{CoreFixture::editor()}, {WindowIdentity{CoreFixture::mail(), "Inbox", 21u}}}, "2 rules"},
    };
    // The count adds application and window rules of the list in force: one application and one
    // window make 2. If the allow list's rule below counted as well, the first case would read 1
    // instead of 0.
    for (const auto& c : cases) {
        VisibilityPolicy policy;
        policy.mode = VisibilityMode::blockList;
        policy.blockList = c.rules;
        policy.allowList.applications = {CoreFixture::secret()};  // not in force
        setPolicy(policy);
        EXPECT_EQ(model().ruleCountText(), c.text);
        EXPECT_EQ(model().hasRules(), !c.rules.applications.empty() || !c.rules.windows.empty());
    }
}

TEST_F(MainViewModelSourcesTest, TogglesReachTheOutput) {
    core.advance(120);
    // Sets the starting point: under an allow list without rules the stream is blank, so the
    // running state further down can only come from the toggle.
    ASSERT_EQ(model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::nothingSelected));
    const ShareableApp editor = app(CoreFixture::editor());
    model().toggleWindow(window(editor, CoreFixture::kNotes), editor);
    // Time has to pass for the toggle to reach the engine, and only then is a frame delivered,
    // since the checks below look at the output that frame produced.
    core.advance(120);
    core.deliverFrame();
    EXPECT_TRUE(model().streamStatus().get().is(StreamStatus::Case::running));
    EXPECT_TRUE(core.shows(CoreFixture::kNotes));
    EXPECT_FALSE(core.shows(CoreFixture::kBudget));
    EXPECT_FALSE(core.shows(CoreFixture::kPasswords));
    EXPECT_FALSE(core.shows(CoreFixture::kOwnOutput));
    // The file is read only after a further wait, which gives the changed policy time to be saved.
    core.advance(300);
    EXPECT_EQ(core.readStateFile()->at("policy")["allowList"]["windows"].size(), 1u);
}

}  // namespace
}  // namespace qm
