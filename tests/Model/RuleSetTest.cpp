/*
 * Checks how a rule set, a set of applications plus a set of windows, reacts when one window is
 * included or excluded, and how it is compared, hashed and converted to and from JSON. The
 * setWindow tests build a RuleSet with the applications first and the windows second, pass the
 * window, the wanted state and the sibling windows, then compare what is left in the two sets. The
 * sibling list drives the result: it decides when window rules merge into an application rule,
 * what an application rule expands into, and which window numbers count as open. The shared
 * identities are const and each test gets its own fixture object, so the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/JsonRead.h"
#include "Model/RuleSet.h"

namespace qm {
namespace {

using nlohmann::json;

class RuleSetTest : public ::testing::Test {
  protected:
    const AppIdentity editor{"com.example.editor", "Editor"};
    // Carries a name and no bundle identifier, the form that reading {"applicationName": "Mail"}
    // has to produce.
    const AppIdentity mail{std::nullopt, "Mail"};
    const WindowIdentity a{editor, "A", 1u};
    const WindowIdentity b{editor, "B", 2u};
    const WindowIdentity c{editor, "C", 3u};
    const WindowIdentity d{editor, "D", 4u};
    const WindowIdentity mailWindow{mail, "Inbox", 9u};
    // Leaves out d, which also belongs to the editor. That lets the tests tell a rule for a
    // sibling from a rule for some other window of the same application.
    const std::vector<WindowIdentity> siblings{a, b, c};

    // Gives a braced list a concrete type. A bare {a, b} cannot be deduced as a set inside
    // EXPECT_EQ.
    static std::unordered_set<WindowIdentity> windowSet(std::initializer_list<WindowIdentity> members) {
        return members;
    }
};

TEST_F(RuleSetTest, IncludingWithoutSiblingsAddsOnlyTheWindow) {
    RuleSet rules;
    // With no siblings given, a alone must not be taken for the complete application, so no
    // application rule may appear.
    rules.setWindow(a, true, {});
    EXPECT_EQ(rules.windows, windowSet({a}));
    EXPECT_TRUE(rules.applications.empty());
}

TEST_F(RuleSetTest, IncludingTheLastMissingSiblingCollapsesIntoTheApplication) {
    // Of the siblings a, b and c only c is missing. Adding it completes the list, so the three
    // window rules are replaced by one rule for the editor.
    RuleSet rules{{}, {a, b, d, mailWindow}};
    rules.setWindow(c, true, siblings);
    EXPECT_EQ(rules.applications, (std::unordered_set<AppIdentity>{editor}));
    EXPECT_EQ(rules.windows, windowSet({d, mailWindow}));  // D is no sibling and stays
}

TEST_F(RuleSetTest, IncludingWhileSiblingsAreMissingAddsOnlyTheWindow) {
    RuleSet rules{{}, {a}};
    rules.setWindow(b, true, siblings);
    EXPECT_TRUE(rules.applications.empty());
    EXPECT_EQ(rules.windows, windowSet({a, b}));
}

TEST_F(RuleSetTest, IncludingAWindowOfAListedApplicationChangesNothing) {
    // The editor rule already covers b, so neither a rule for b nor a merge is due. The extra rule
    // for d must survive as well.
    const RuleSet before{{editor}, {d}};
    RuleSet rules = before;
    rules.setWindow(b, true, siblings);
    EXPECT_EQ(rules, before);
}

TEST_F(RuleSetTest, ExcludingFromAListedApplicationExpandsIntoTheOtherSiblings) {
    // Excluding b removes the editor rule and writes rules for the remaining siblings a and c. The
    // earlier window rules of the editor, d and "Old", are dropped in the expansion, while both
    // Mail rules stay.
    RuleSet rules{{editor, mail}, {d, WindowIdentity{editor, "Old", std::nullopt}, mailWindow}};
    rules.setWindow(b, false, siblings);
    EXPECT_EQ(rules.applications, (std::unordered_set<AppIdentity>{mail}));
    EXPECT_EQ(rules.windows, windowSet({a, c, mailWindow}));
}

TEST_F(RuleSetTest, ExcludingKeepsASiblingOfTheSameTitleUnderAnotherNumber) {
    // Same application and title as b, but number 20 instead of 2. The expansion must tell
    // siblings apart by the whole identity, or excluding b would drop this window too.
    const WindowIdentity twin{editor, "B", 20u};
    RuleSet rules{{editor}, {}};
    rules.setWindow(b, false, {b, twin});
    EXPECT_EQ(rules.windows, windowSet({twin}));
}

TEST_F(RuleSetTest, ExcludingFromAListedApplicationWithoutSiblingsLeavesNoRule) {
    // There is nothing to expand into without siblings, so the application rule goes without a
    // replacement, and the window's own rule goes with it.
    RuleSet rules{{editor}, {a}};
    rules.setWindow(a, false, {});
    EXPECT_EQ(rules, RuleSet{});
}

TEST_F(RuleSetTest, ExcludingAnUnlistedWindowRemovesOnlyItsRules) {
    RuleSet rules{{}, {a, b, mailWindow}};
    rules.setWindow(a, false, siblings);
    EXPECT_EQ(rules.windows, windowSet({b, mailWindow}));
    rules.setWindow(d, false, siblings);  // absent: nothing changes
    EXPECT_EQ(rules.windows, windowSet({b, mailWindow}));
}

// A rule kept from an older window number, or naming the window by title, must not keep it shared.
TEST_F(RuleSetTest, ExcludingAWindowRemovesEveryRuleThatStillNamesIt) {
    const WindowIdentity current{editor, "Budget", 12u};
    const WindowIdentity olderNumber{editor, "Budget", 7u};
    // Matches "Budget" only after the surrounding white space is trimmed and the case is folded.
    const WindowIdentity byTitle{editor, "  budget\n", std::nullopt};
    // Shares no title with the excluded window, only its number 12, and that is enough for the
    // rule to go.
    const WindowIdentity sameNumberOldTitle{editor, "Draft", 12u};
    const WindowIdentity otherWindow{editor, "Notes", 9u};
    // Has the title of the excluded window and the number of a stale rule, but under Mail, so it
    // must stay.
    const WindowIdentity otherApplication{mail, "Budget", 7u};
    RuleSet rules{{}, {current, olderNumber, byTitle, sameNumberOldTitle, otherWindow, otherApplication}};

    // The open numbers of the editor are 12 and 9. Number 7 is not among them, which makes
    // olderNumber a stale rule and not the rule of an open namesake.
    rules.setWindow(current, false, {current, otherWindow});

    EXPECT_EQ(rules.windows, windowSet({otherWindow, otherApplication}));
    EXPECT_TRUE(rules.applications.empty());
}

// Two open windows of one application with the same title: each has its own rule, and unchecking one
// leaves the other's alone. Rules under numbers that no open window holds are stale and still go.
TEST_F(RuleSetTest, ExcludingAWindowKeepsTheRulesOfItsOpenNamesakes) {
    const WindowIdentity first{editor, "Untitled", 5u};
    const WindowIdentity second{editor, "Untitled", 6u};
    // Counts as a namesake because titles are compared trimmed and without regard to case.
    const WindowIdentity third{editor, " untitled ", 8u};
    const WindowIdentity stale{editor, "Untitled", 3u};
    const WindowIdentity byTitle{editor, "Untitled", std::nullopt};
    // Has another title but the number of second, which is open. The rule therefore belongs to
    // second and outlives the exclusion of first.
    const WindowIdentity secondRenamed{editor, "Draft", 6u};
    const WindowIdentity otherApplication{mail, "Untitled", 5u};
    // As a sibling this holds number 6 under Mail. That must not make the editor's number 6 look
    // open, so the rule for second still goes in that case.
    const WindowIdentity otherApplicationSix{mail, "Untitled", 6u};
    struct Case {
        const char* name;
        std::unordered_set<WindowIdentity> rules;
        std::vector<WindowIdentity> siblings;
        std::unordered_set<WindowIdentity> expected;
    };
    // The window excluded is first, number 5, in each case. A namesake's rule survives only if its
    // number is held by a sibling of the same application: with siblings 5 and 6, rule 6 stays and
    // rule 3 goes. With an empty sibling list no number is known to be open, so rule 6 goes too.
    const std::vector<Case> cases = {
        {"two namesakes", {first, second}, {first, second}, {second}},
        {"three namesakes", {first, second, third}, {first, second, third}, {second, third}},
        {"a stale number goes", {first, second, stale}, {first, second}, {second}},
        {"a title rule goes", {first, second, byTitle}, {first, second}, {second}},
        {"the namesake's rule under an older title stays",
         {first, secondRenamed},
         {first, second},
         {secondRenamed}},
        {"without siblings every namesake rule goes", {first, second}, {}, {}},
        {"a sibling of another application protects nothing",
         {first, second},
         {first, otherApplicationSix},
         {}},
        {"another application's rule is never touched",
         {first, otherApplication},
         {first},
         {otherApplication}},
    };
    // Inside the loop c is the test case and hides the fixture's window of the same name.
    for (const auto& c : cases) {
        RuleSet rules{{}, c.rules};
        rules.setWindow(first, false, c.siblings);
        EXPECT_EQ(rules.windows, c.expected) << c.name;
        EXPECT_TRUE(rules.applications.empty()) << c.name;
    }
}

TEST_F(RuleSetTest, ExcludingAWindowWithoutNumberRemovesItsTitleRules) {
    // With no number to compare, the title decides: "REPORT" goes although its rule has number 5,
    // and "Other" with the same number stays.
    const WindowIdentity untitledNumber{editor, "Report", std::nullopt};
    RuleSet rules{{}, {WindowIdentity{editor, "REPORT", 5u}, WindowIdentity{editor, "Other", 5u}}};
    rules.setWindow(untitledNumber, false, {});
    EXPECT_EQ(rules.windows, windowSet({WindowIdentity{editor, "Other", 5u}}));
}

TEST_F(RuleSetTest, ContainsAllWindows) {
    const RuleSet rules{{}, {a, b}};
    EXPECT_TRUE(rules.containsAllWindows({}));
    EXPECT_TRUE(rules.containsAllWindows({a, b}));
    EXPECT_FALSE(rules.containsAllWindows({a, b, c}));
    // Membership is by the whole identity. A rule for "A" with number 1 does not contain "A"
    // without a number, although the titles agree.
    EXPECT_FALSE(rules.containsAllWindows({WindowIdentity{editor, "A", std::nullopt}}));
}

TEST_F(RuleSetTest, EqualityAndHashIgnoreMemberOrder) {
    RuleSet forward;
    RuleSet backward;
    // The larger table and the reversed insertion below can make the two sets iterate differently.
    // Hash and JSON must therefore not depend on iteration order.
    backward.windows.reserve(500);  // a different bucket layout, too
    std::vector<WindowIdentity> members;
    for (std::uint32_t i = 0; i < 60; ++i) members.push_back({editor, "W" + std::to_string(i), i});
    for (auto it = members.begin(); it != members.end(); ++it) forward.windows.insert(*it);
    for (auto it = members.rbegin(); it != members.rend(); ++it) backward.windows.insert(*it);
    forward.applications = {editor, mail};
    backward.applications = {mail, editor};

    EXPECT_EQ(forward, backward);
    EXPECT_EQ(std::hash<RuleSet>{}(forward), std::hash<RuleSet>{}(backward));
    EXPECT_EQ(json(forward).dump(), json(backward).dump());

    backward.windows.erase(members.front());
    EXPECT_NE(forward, backward);
    // Applications and windows are separate sets: the same members in swapped roles differ.
    EXPECT_NE((RuleSet{{editor}, {}}), (RuleSet{{}, {}}));
}

TEST_F(RuleSetTest, JsonShapeAndRoundTrip) {
    EXPECT_EQ(json(RuleSet{}), json::parse(R"({"applications": [], "windows": []})"));
    // Includes a window with an empty title and no number, so the round trip also covers the
    // sparsest identity.
    const RuleSet rules{{editor, mail}, {a, mailWindow, WindowIdentity{mail, "", std::nullopt}}};
    const json written = rules;
    EXPECT_EQ(written["applications"].size(), 2u);
    EXPECT_EQ(written["windows"].size(), 3u);
    EXPECT_EQ(written.get<RuleSet>(), rules);
}

TEST_F(RuleSetTest, WritingARawInvalidTitleDoesNotThrow) {
    // Titles come from other programs; ordering the members must not trip over bytes that are not UTF-8.
    const RuleSet rules{{}, {WindowIdentity{editor, "bad \xff title", 5u}, a}};
    json written;
    // Byte 0xFF cannot occur in UTF-8, and nlohmann's dump throws on it by default. The second
    // window matters because a single member would need no ordering.
    EXPECT_NO_THROW(written = rules);
    EXPECT_EQ(written["windows"].size(), 2u);
}

TEST_F(RuleSetTest, ReadingCollapsesEqualMembers) {
    const auto rules =
        json::parse(R"({"applications": [{"applicationName": "Mail"}, {"applicationName": "Mail"}],
                                       "windows": [], "unknown": true})")
            .get<RuleSet>();
    EXPECT_EQ(rules.applications, (std::unordered_set<AppIdentity>{mail}));
}

TEST_F(RuleSetTest, MalformedJsonFails) {
    // Both keys are required and must hold arrays: a missing key, null or an object fails. A wrong
    // type inside a member, or a window without its application, fails the whole rule set.
    const std::vector<std::string> inputs = {
        R"({"applications": []})",
        R"({"windows": []})",
        R"({"applications": null, "windows": []})",
        R"({"applications": {}, "windows": []})",
        R"({"applications": [{"applicationName": 1}], "windows": []})",
        R"({"applications": [], "windows": [{"windowTitle": "x"}]})",
        R"([])",
    };
    // The inputs are valid JSON, so the exception has to come from reading the values, and it has
    // to be a JsonError.
    for (const auto& input : inputs) EXPECT_THROW(json::parse(input).get<RuleSet>(), JsonError) << input;
}

}  // namespace
}  // namespace qm
