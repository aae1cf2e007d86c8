/*
 * Checks what the source list would show, without drawing it. SourceListContent::make turns the
 * model and the user's openings into a plain snapshot; the tests change the state through
 * SourceListActions, the model or the expansion, build a new snapshot and compare it. Many
 * comparisons go through describe(), which writes the cards as one line of text, so that order,
 * check marks, badges and open cards are tested together. A snapshot does not follow later
 * changes, so it has to be made again after each step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlDeck/SourceListActions.h"
#include "ControlDeck/SourceListContent.h"
#include "Ui/SourceList/SourceCatalogFixture.h"

namespace qm {
namespace {

using test::SourceCatalogFixture;
using Body = SourceListContent::Body;
using S = SourceVisibilityState;

// There is no default case, so a compiler that checks switches can point out a state added later;
// the "?" serves values outside the enumeration.
const char* stateText(S state) {
    switch (state) {
        case S::shown: return "shown";
        case S::hidden: return "hidden";
        case S::partial: return "partial";
    }
    return "?";
}

// One line per card: its name, whether it is open and, when open, its window rows; a check mark for
// each checked box and the badge state of each.
std::string describe(const SourceListContent& content) {
    std::string text;
    for (const auto& card : content.cards) {
        if (!text.empty()) text += " | ";
        text += (card.isSelected ? "[x] " : "[ ] ") + card.app.applicationName + " " + stateText(card.visibility);
        // A closed card contributes its name, check mark and badge but no rows, so the expected
        // texts also tell which cards are open. With one open and one closed card the result reads
        // "[x] Clock shown {[x] World Clock shown} | [ ] Console hidden".
        if (!card.isExpanded) continue;
        text += " {";
        for (std::size_t i = 0; i < card.windows.size(); ++i) {
            const auto& row = card.windows[i];
            // The std::string in the middle is needed: two string literals cannot be joined with
            // +.
            text += (i ? ", " : "") + std::string(row.isSelected ? "[x] " : "[ ] ") + row.title + " " +
                    stateText(row.visibility);
        }
        text += "}";
    }
    return text;
}

// The catalog has to stay declared before the actions, whose initializer already uses its model.
// The expansion belongs to the test and starts with no openings, so a card that is open without a
// call on it was opened by the search or by the rules.
class SourceListContentTest : public ::testing::Test {
  protected:
    SourceListContent content() { return SourceListContent::make(catalog.model(), expansion); }
    std::string cards() { return describe(content()); }

    SourceCatalogFixture catalog;
    SourceListExpansion expansion;
    SourceListActions actions{catalog.model()};
};

// The steps run on one model, so each query replaces the one before it, and the last step shows
// that clearing the search leaves no card open behind it.
TEST_F(SourceListContentTest, SearchFiltersAndOpensAsTheUserTypesAndClearingClosesAgain) {
    struct Step {
        std::string query;
        std::string cards;
    };
    // With "n", Clock drops out because neither "Clock" nor "World Clock" has that letter, and
    // Editor keeps just Notes because "Budget" and "Draft" lack it too. "no" then loses both
    // Consoles, whose names have "ns" but not "no", and "NOT" shows that case does not count. The
    // space cannot be matched literally, since Notes has none in its title and stays listed.
    const std::vector<Step> steps{
        {"", "[ ] Editor hidden | [ ] Clock hidden | [ ] Console hidden | [ ] Console Beta hidden"},
        // Console's name matches, so all its windows stay; of Editor only the window whose title does.
        {"n", "[ ] Editor hidden {[ ] Notes hidden} | [ ] Console hidden {[ ] Shell hidden} | [ ] Console Beta hidden "
              "{[ ] Logs hidden}"},
        {"no", "[ ] Editor hidden {[ ] Notes hidden}"},
        {"NOT", "[ ] Editor hidden {[ ] Notes hidden}"},
        {"nota", ""},
        // A single space is a search text: everything matches and every card opens.
        {" ", "[ ] Editor hidden {[ ] Budget hidden, [ ] Notes hidden, [ ] Draft hidden} | [ ] Clock hidden "
              "{[ ] World Clock hidden} | [ ] Console hidden {[ ] Shell hidden} | [ ] Console Beta hidden "
              "{[ ] Logs hidden}"},
        {"", "[ ] Editor hidden | [ ] Clock hidden | [ ] Console hidden | [ ] Console Beta hidden"},
    };
    for (const auto& step : steps) {
        // Nothing is pumped between typing and reading, so the filtered list has to be there as
        // soon as the call returns.
        actions.setSearchQuery(step.query);
        EXPECT_EQ(cards(), step.cards) << "typed '" << step.query << "'";
    }
}

// The body is one of a list, an empty notice or the permission prompt. The cases pin down which
// one wins: a missing permission comes before a search without matches, and then the texts of the
// empty notice stay blank.
TEST_F(SourceListContentTest, BodyAndEmptyStates) {
    struct Case {
        const char* label;
        bool granted;
        std::string query;
        Body body;
        std::string title, symbol, description;
        std::string caption;  // nothing is discovered without the permission
    };
    const std::string noSources =
        "Quillomere could not find shareable app windows yet. Try refreshing discovery or switching spaces.";
    // The counts are of what was discovered, not of what the search left: 1 + 3 + 1 + 1 = 6
    // windows in 4 apps, and the same caption is expected while "zzz" matches nothing. Twins with
    // one identifier count as two apps.
    const std::string found = "4 apps \u2022 6 windows ready. Expand an app to fine-tune the shared windows.";
    const std::string none = "0 apps \u2022 0 windows ready. Expand an app to fine-tune the shared windows.";
    const std::vector<Case> cases{
        {"list", true, "", Body::list, "", "", "", found},
        {"nothing matches", true, "zzz", Body::empty, "No Matching Sources", "magnifyingglass",
         "Try a different search query.", found},
        {"prompt whatever the search", false, "zzz", Body::permissionPrompt, "", "", "", none},
        {"prompt over an empty list", false, "", Body::permissionPrompt, "", "", "", none},
    };
    for (const auto& c : cases) {
        // A new desktop for each case, because the permission is handed over at construction,
        // before discovery.
        SourceCatalogFixture fixture(c.granted);
        fixture.list().setSearchQuery(c.query);
        const SourceListContent shown = SourceListContent::make(fixture.model(), expansion);
        EXPECT_EQ(shown.body, c.body) << c.label;
        EXPECT_EQ(shown.emptyTitle, c.title) << c.label;
        EXPECT_EQ(shown.emptySymbol, c.symbol) << c.label;
        EXPECT_EQ(shown.emptyDescription, c.description) << c.label;
        EXPECT_EQ(shown.caption, c.caption) << c.label;
        if (c.body == Body::permissionPrompt) {
            EXPECT_TRUE(shown.cards.empty()) << c.label;
        }
    }

    // A display with nothing on it: an empty search says there is nothing, a space that nothing matches.
    test::CoreFixture bare;
    // The same order as in the catalog fixture: describe the platform, compose, start, pump.
    // Without the pump the empty list could just mean that discovery had not run yet.
    bare.platform.display(1, Rect{0, 0, 800, 600}, 1, "Studio");
    bare.compose();
    bare.mainViewModel->start();
    bare.pump();
    const struct {
        std::string query;
        std::string title;
        std::string symbol;
    } empties[] = {{"", "No Shareable Sources", "square.stack.3d.up.slash"},
                   {" ", "No Matching Sources", "magnifyingglass"}};
    // Both passes see the same empty catalog, so the difference in title and symbol comes from the
    // query alone. A space counts as a search here, although in the catalog it matches everything.
    for (const auto& e : empties) {
        bare.mainViewModel->appListViewModel().setSearchQuery(e.query);
        const SourceListContent shown = SourceListContent::make(*bare.mainViewModel, expansion);
        EXPECT_EQ(shown.body, Body::empty);
        EXPECT_EQ(shown.emptyTitle, e.title) << "'" << e.query << "'";
        EXPECT_EQ(shown.emptySymbol, e.symbol) << "'" << e.query << "'";
    }
    // The query is still the space of the last pass, hence the description that goes with a
    // search.
    EXPECT_EQ(SourceListContent::make(*bare.mainViewModel, expansion).emptyDescription,
              "Try a different search query.");
}

// Clicks through app and window boxes and checks three things after them: the cards, the number of
// rules in the current mode's set, and that the other mode's set is untouched. A check mark means
// "listed in the current rules", so the same click gives "shown" in the allow list and "hidden" in
// the block list.
TEST_F(SourceListContentTest, ChecksChangeTheRulesOfTheCurrentModeOnly) {
    using SF = SourceCatalogFixture;
    enum class Act { app, window };
    struct Case {
        const char* label;
        VisibilityMode mode;
        std::vector<std::pair<Act, std::uint32_t>> clicks;  // the app is the window's owner
        std::string cards;
        // The sizes of the active rule set. They tell apart states that look alike on the cards:
        // three checked windows can be one application rule or three window rules.
        std::size_t ruleApps, ruleWindows;
    };
    // Rules are kept in their shortest form. Checking Notes, Budget and Draft one after the other
    // ends as one application rule and no window rules (1, 0). The other way round, unchecking
    // Budget in a listed Editor replaces the application rule by rules for the two windows that
    // remain (0, 2). Checking a partial app drops its window rule in favour of the application
    // rule, and unchecking it then leaves nothing (0, 0), so the earlier Notes rule does not come
    // back.
    const std::vector<Case> cases{
        {"allow: check an app", VisibilityMode::allowList, {{Act::app, SF::kClock}},
         "[ ] Editor hidden | [x] Clock shown {[x] World Clock shown} | [ ] Console hidden | [ ] Console Beta hidden",
         1, 0},
        {"block: check an app", VisibilityMode::blockList, {{Act::app, SF::kClock}},
         "[ ] Editor shown | [x] Clock hidden {[x] World Clock hidden} | [ ] Console shown | [ ] Console Beta shown",
         1, 0},
        {"allow: one window makes the app partial", VisibilityMode::allowList, {{Act::window, SF::kNotes}},
         "[ ] Editor partial {[ ] Budget hidden, [x] Notes shown, [ ] Draft hidden} | [ ] Clock hidden | "
         "[ ] Console hidden | [ ] Console Beta hidden",
         0, 1},
        {"block: one window makes the app partial", VisibilityMode::blockList, {{Act::window, SF::kNotes}},
         "[ ] Editor partial {[ ] Budget shown, [x] Notes hidden, [ ] Draft shown} | [ ] Clock shown | "
         "[ ] Console shown | [ ] Console Beta shown",
         0, 1},
        {"checking a partial app lists it whole", VisibilityMode::allowList,
         {{Act::window, SF::kNotes}, {Act::app, SF::kNotes}},
         "[x] Editor shown {[x] Budget shown, [x] Notes shown, [x] Draft shown} | [ ] Clock hidden | "
         "[ ] Console hidden | [ ] Console Beta hidden",
         1, 0},
        {"checking every window lists the app", VisibilityMode::blockList,
         {{Act::window, SF::kNotes}, {Act::window, SF::kBudget}, {Act::window, SF::kDraft}},
         "[x] Editor hidden {[x] Budget hidden, [x] Notes hidden, [x] Draft hidden} | [ ] Clock shown | "
         "[ ] Console shown | [ ] Console Beta shown",
         1, 0},
        {"unchecking a window of a listed app keeps its siblings", VisibilityMode::allowList,
         {{Act::app, SF::kNotes}, {Act::window, SF::kBudget}},
         "[ ] Editor partial {[ ] Budget hidden, [x] Notes shown, [x] Draft shown} | [ ] Clock hidden | "
         "[ ] Console hidden | [ ] Console Beta hidden",
         0, 2},
        {"unchecking an app drops its window rules", VisibilityMode::allowList,
         {{Act::window, SF::kNotes}, {Act::app, SF::kNotes}, {Act::app, SF::kNotes}},
         "[ ] Editor hidden | [ ] Clock hidden | [ ] Console hidden | [ ] Console Beta hidden", 0, 0},
        {"twins sharing an identifier are checked apart", VisibilityMode::allowList, {{Act::app, SF::kLogs}},
         "[ ] Editor hidden | [ ] Clock hidden | [ ] Console hidden | [x] Console Beta shown {[x] Logs shown}",
         1, 0},
    };
    for (const auto& c : cases) {
        // Rules would carry over from one case to the next on a shared model.
        SourceCatalogFixture fixture;
        SourceListActions act(fixture.model());
        // The mode comes before the clicks, because a click writes to the rules of the mode
        // current at that moment.
        fixture.model().setVisibilityMode(c.mode);
        for (const auto& [kind, number] : c.clicks) {
            // A copy: every click publishes a new list.
            const std::vector<ShareableApp> apps = fixture.list().applications().get();
            // Window numbers are unique on this desktop, so one click finds one row and toggles
            // once. An app click is given by one of the app's windows: kNotes with Act::app
            // toggles Editor. That also tells the Consoles apart, as kLogs belongs to Console
            // Beta.
            for (const auto& app : apps) {
                for (const auto& window : app.windows) {
                    if (window.id != number) continue;
                    if (kind == Act::app) {
                        act.toggleApp(app);
                    } else {
                        act.toggleWindow(window, app);
                    }
                }
            }
        }
        // The expansion is untouched in this test, so the open cards in the expected texts are
        // open because of their rules.
        const SourceListContent shown = SourceListContent::make(fixture.model(), expansion);
        EXPECT_EQ(describe(shown), c.cards) << c.label;
        EXPECT_EQ(shown.checkLabel, c.mode == VisibilityMode::blockList ? "Hide" : "Show") << c.label;
        const VisibilityPolicy& policy = fixture.model().policy().get();
        EXPECT_EQ(policy.activeRules().applications.size(), c.ruleApps) << c.label;
        EXPECT_EQ(policy.activeRules().windows.size(), c.ruleWindows) << c.label;
        // The set of the mode that is not current; it has to equal a newly made one, with no
        // application and no window rules.
        const RuleSet& other = c.mode == VisibilityMode::blockList ? policy.allowList : policy.blockList;
        EXPECT_EQ(other, RuleSet{}) << c.label;
    }
}

TEST_F(SourceListContentTest, SwitchingTheModeShowsTheOtherRuleSet) {
    // Puts Clock in the allow list. The block list stays empty, so after the switch nothing is
    // checked and everything is shown; switching back brings Clock's check mark and open card back
    // without another click.
    actions.toggleApp(catalog.app(SourceCatalogFixture::clock()));
    catalog.model().setVisibilityMode(VisibilityMode::blockList);
    EXPECT_EQ(cards(), "[ ] Editor shown | [ ] Clock shown | [ ] Console shown | [ ] Console Beta shown");
    EXPECT_EQ(content().checkLabel, "Hide");
    catalog.model().setVisibilityMode(VisibilityMode::allowList);
    EXPECT_EQ(cards(),
              "[ ] Editor hidden | [x] Clock shown {[x] World Clock shown} | [ ] Console hidden | [ ] Console Beta hidden");
}

// A window rule holds the application, the title and the number, and a row is checked when all
// three agree. A rule without a number does not act as a wildcard.
TEST_F(SourceListContentTest, AWindowRowChecksByTheWholeIdentity) {
    const ShareableWindow notes = catalog.window(SourceCatalogFixture::editor(), SourceCatalogFixture::kNotes);
    struct Case {
        const char* label;
        WindowIdentity rule;
        bool checked;
    };
    const std::vector<Case> cases{
        {"same title and number", WindowIdentity{notes.application, "Notes", notes.id}, true},
        {"title changed since", WindowIdentity{notes.application, "Old Notes", notes.id}, false},
        {"number changed since", WindowIdentity{notes.application, "Notes", 999u}, false},
        {"no number", WindowIdentity{notes.application, "Notes", std::nullopt}, false},
    };
    for (const auto& c : cases) {
        // A new policy replaces the old one whole, so each pass has exactly one rule.
        VisibilityPolicy policy;
        policy.allowList.windows.insert(c.rule);
        catalog.model().policy().set(policy);
        // Opened by hand, so that the rows do not depend on whether the rule under test opens the
        // card.
        expansion.setExpanded(true, catalog.app(SourceCatalogFixture::editor()));
        // The snapshot needs a name: the card below is a reference into it and would dangle if
        // taken from a temporary.
        const SourceListContent shown = content();
        const auto& card = shown.cards.front();
        // Fatal, because the next line indexes the rows. They are Budget, Notes, Draft, so index 1
        // is Notes.
        ASSERT_EQ(card.windows.size(), 3u) << c.label;
        EXPECT_EQ(card.windows[1].isSelected, c.checked) << c.label;
    }
    // The whole application listed checks every row whatever its rules say.
    VisibilityPolicy policy;
    // This policy has no window rules at all, so the check marks can come only from the
    // application rule.
    policy.allowList.applications.insert(SourceCatalogFixture::editor());
    catalog.model().policy().set(policy);
    const SourceListContent shown = content();
    for (const auto& row : shown.cards.front().windows) EXPECT_TRUE(row.isSelected) << row.title;
}

TEST_F(SourceListContentTest, TheUsersOpeningsAreKeptByIdentifier) {
    // Taken as copies at the start, so they can still be passed to the expansion after clicks and
    // searches have changed the list.
    const ShareableApp console = catalog.app(SourceCatalogFixture::console());
    const ShareableApp editor = catalog.app(SourceCatalogFixture::editor());
    // Opening one of two applications that share an identifier opens both, as the openings are kept.
    expansion.toggle(console, false);
    EXPECT_EQ(cards(), "[ ] Editor hidden | [ ] Clock hidden | [ ] Console hidden {[ ] Shell hidden} | "
                       "[ ] Console Beta hidden {[ ] Logs hidden}");
    // The second argument says whether the card is open at the moment of the press: false above
    // opened it, true closes it. Closing through Console also closes Console Beta, which shares
    // its identifier.
    expansion.toggle(console, true);
    EXPECT_EQ(cards(), "[ ] Editor hidden | [ ] Clock hidden | [ ] Console hidden | [ ] Console Beta hidden");

    // A card open because of its rules stays open when its chevron is pressed: the press closes only
    // the user's opening.
    expansion.setExpanded(true, editor);
    // Editor now has two reasons to be open: the user's opening and the rule for Notes. The toggle
    // below takes away the first, and the card stays open by the second.
    actions.toggleWindow(catalog.window(SourceCatalogFixture::editor(), SourceCatalogFixture::kNotes), editor);
    ASSERT_TRUE(content().cards.front().isExpanded);
    expansion.toggle(editor, content().cards.front().isExpanded);
    EXPECT_TRUE(content().cards.front().isExpanded);
    EXPECT_FALSE(expansion.isOpenedByUser(editor));
    // A second click on Notes removes its rule. The card closes now, which shows that the press on
    // the chevron really did drop the user's opening.
    actions.toggleWindow(catalog.window(SourceCatalogFixture::editor(), SourceCatalogFixture::kNotes), editor);
    EXPECT_FALSE(content().cards.front().isExpanded);

    // An opening outlives the application's absence from the list.
    expansion.setExpanded(true, console);
    // "clock" leaves both Consoles out of the list for a while; clearing the search brings them
    // back.
    catalog.list().setSearchQuery("clock");
    catalog.list().setSearchQuery("");
    // The order is Editor, Clock, Console, Console Beta, so index 2 is Console.
    EXPECT_TRUE(content().cards[2].isExpanded);
}

TEST_F(SourceListContentTest, HeaderTextsAndBadges) {
    const SourceListContent shown = content();
    // Fatal, because the loop below indexes the cards by the four expected rows.
    ASSERT_EQ(shown.cards.size(), 4u);
    struct Row {
        std::string name, count, subtitle;
        bool active;
    };
    // Editor is the active one because Budget, the desktop's active window, belongs to it. Its
    // count of 3 includes Draft, which is off screen.
    const std::vector<Row> rows{
        {"Editor", "3 windows", "Currently active on screen", true},
        {"Clock", "1 window", "Choose the whole app or expand for per-window control", false},
        {"Console", "1 window", "Choose the whole app or expand for per-window control", false},
        {"Console Beta", "1 window", "Choose the whole app or expand for per-window control", false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(shown.cards[i].app.applicationName, rows[i].name);
        EXPECT_EQ(shown.cards[i].windowCountText, rows[i].count) << rows[i].name;
        EXPECT_EQ(shown.cards[i].subtitle, rows[i].subtitle) << rows[i].name;
        EXPECT_EQ(shown.cards[i].isActive, rows[i].active) << rows[i].name;
        EXPECT_TRUE(shown.cards[i].hasExpandButton) << rows[i].name;
    }
    // Called directly for a count that no card here has: zero takes the plural, like two, and just
    // one window is singular.
    EXPECT_EQ(SourceListContent::windowCountText(0), "0 windows");
    EXPECT_EQ(SourceListContent::windowCountText(2), "2 windows");
}

// Pending timers stand in for the work a reset asks for: a request that was made shows up as a
// timer in the loop. The test therefore lets earlier requests run out before it counts.
TEST_F(SourceListContentTest, ResetAllSourcesEmptiesOnlyTheCurrentRules) {
    EXPECT_FALSE(content().canReset);
    catalog.core.advance(1000);  // the launch's own requests run out
    const std::size_t timersBefore = catalog.core.loop.pendingTimers();
    actions.resetAllSources();  // nothing to reset: no capture update, no save
    EXPECT_EQ(catalog.core.loop.pendingTimers(), timersBefore);

    // Both lists get a rule, so that the test can tell emptying the current one from emptying
    // both.
    VisibilityPolicy policy;
    policy.mode = VisibilityMode::blockList;
    policy.blockList.applications.insert(SourceCatalogFixture::clock());
    policy.allowList.applications.insert(SourceCatalogFixture::editor());
    catalog.model().policy().set(policy);
    // Saving makes a preset active, which the reset has to undo, as the rules no longer are those
    // of the preset. It comes after the policy is set, so that the preset is still active when the
    // reset begins.
    catalog.model().savePreset(catalog.model().builtInPresets().front().id);
    ASSERT_TRUE(catalog.model().activePresetID().get());
    EXPECT_TRUE(content().canReset);

    // Setting the policy and saving the preset may have started timers of their own; once these
    // have run out, the two counted below belong to the reset.
    catalog.core.advance(1000);
    actions.resetAllSources();
    EXPECT_EQ(catalog.core.loop.pendingTimers(), timersBefore + 2);  // one capture update, one save
    const VisibilityPolicy& after = catalog.model().policy().get();
    EXPECT_EQ(after.mode, VisibilityMode::blockList);
    EXPECT_EQ(after.blockList, RuleSet{});
    // The allow list still has Editor and the mode is still the block list: a reset touches the
    // rules of the current mode and nothing else in the policy.
    EXPECT_EQ(after.allowList, policy.allowList);
    EXPECT_EQ(catalog.model().activePresetID().get(), std::nullopt);
    EXPECT_FALSE(content().canReset);
}

}  // namespace
}  // namespace qm
