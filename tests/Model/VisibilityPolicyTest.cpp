/*
 * Exercises a policy that holds two separate rule sets, an allow list and a block list, and a mode
 * that selects the one being edited. The tests cover what checking and unchecking an application
 * does to the rules, equality with its matching hash, and the JSON form in both directions. The
 * identities are constant and each test builds its own policies, so the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/JsonRead.h"
#include "Model/VisibilityPolicy.h"

namespace qm {
namespace {

using nlohmann::json;

// staleA has the same application and title as a and differs only in its window number, 100
// against 1. It plays the part of a rule left over from an earlier window.
class VisibilityPolicyTest : public ::testing::Test {
  protected:
    const AppIdentity editor{"com.example.editor", "Editor"};
    const AppIdentity mail{std::nullopt, "Mail"};
    const WindowIdentity a{editor, "A", 1u};
    const WindowIdentity b{editor, "B", 2u};
    const WindowIdentity staleA{editor, "A", 100u};
    const WindowIdentity mailWindow{mail, "Inbox", 9u};
};

TEST_F(VisibilityPolicyTest, DefaultIsAnEmptyAllowList) {
    const VisibilityPolicy policy;
    EXPECT_EQ(policy.mode, VisibilityMode::allowList);
    // Comparing addresses shows that activeRules() refers to the member itself. A copy would lose
    // the edits made through it.
    EXPECT_EQ(&policy.activeRules(), &policy.allowList);
    EXPECT_EQ(json(policy), json::parse(R"({"mode": "allowList",
                                            "allowList": {"applications": [], "windows": []},
                                            "blockList": {"applications": [], "windows": []}})"));
}

TEST_F(VisibilityPolicyTest, EachModeKeepsItsOwnRules) {
    VisibilityPolicy policy;
    policy.setApplication(mail, {}, true);
    // setApplication edits the list that the mode selects at the time of the call, so mail has
    // gone to the allow list and editor goes to the block list.
    policy.mode = VisibilityMode::blockList;
    policy.setApplication(editor, {}, true);
    policy.activeRules().setWindow(mailWindow, true, {});

    EXPECT_EQ(policy.allowList, (RuleSet{{mail}, {}}));
    EXPECT_EQ(policy.blockList, (RuleSet{{editor}, {mailWindow}}));
    policy.mode = VisibilityMode::allowList;
    EXPECT_EQ(policy.activeRules(), (RuleSet{{mail}, {}}));
}

TEST_F(VisibilityPolicyTest, CheckingAnApplicationReplacesTheGivenWindowRules) {
    VisibilityPolicy policy;
    policy.allowList = {{}, {a, b, staleA}};
    // Checking removes just the window rules that are passed in. staleA is not among them, so it
    // stays until a later call names it.
    policy.setApplication(editor, {a, b}, true);
    EXPECT_EQ(policy.allowList, (RuleSet{{editor}, {staleA}}));

    policy.setApplication(editor, {staleA}, true);  // already listed: the given rules still go
    EXPECT_EQ(policy.allowList, (RuleSet{{editor}, {}}));
}

// Nothing of an unchecked application may stay shared, not even rules from older window numbers.
TEST_F(VisibilityPolicyTest, UncheckingAnApplicationRemovesAllOfItsRules) {
    VisibilityPolicy policy;
    policy.allowList = {{editor, mail}, {a, staleA, mailWindow}};
    // Unchecking goes by application, not by the windows passed: staleA is not passed but goes
    // too, while mailWindow stays because it belongs to mail.
    policy.setApplication(editor, {a, b}, false);
    EXPECT_EQ(policy.allowList, (RuleSet{{mail}, {mailWindow}}));

    policy.setApplication(editor, {}, false);  // absent: nothing changes
    EXPECT_EQ(policy.allowList, (RuleSet{{mail}, {mailWindow}}));
}

TEST_F(VisibilityPolicyTest, EqualityAndHashing) {
    VisibilityPolicy first;
    first.allowList = {{editor, mail}, {a, b}};
    VisibilityPolicy second;
    // The same rules in another order must count as equal, so the hash must not depend on order
    // either.
    second.allowList = {{mail, editor}, {b, a}};
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<VisibilityPolicy>{}(first), std::hash<VisibilityPolicy>{}(second));

    VisibilityPolicy otherMode = first;
    otherMode.mode = VisibilityMode::blockList;
    EXPECT_NE(first, otherMode);

    VisibilityPolicy swapped;
    // The mode and the rules are the same as in first, but the rules sit in the other list. A hash
    // that mixed both lists without telling them apart would fail the last check.
    swapped.blockList = first.allowList;
    EXPECT_NE(first, swapped);
    EXPECT_NE(std::hash<VisibilityPolicy>{}(first), std::hash<VisibilityPolicy>{}(swapped));
}

TEST_F(VisibilityPolicyTest, JsonRoundTrip) {
    // The mode is not the default and the two lists differ, so a field that was dropped or swapped
    // would show. The "Draft" window also carries a missing number through the text.
    VisibilityPolicy policy;
    policy.mode = VisibilityMode::blockList;
    policy.allowList = {{mail}, {a}};
    policy.blockList = {{editor}, {mailWindow, WindowIdentity{mail, "Draft", std::nullopt}}};
    EXPECT_EQ(json::parse(json(policy).dump(2)).get<VisibilityPolicy>(), policy);
}

TEST_F(VisibilityPolicyTest, MalformedJsonFails) {
    const std::string empty = R"({"applications": [], "windows": []})";
    // The mode is pasted in as raw JSON, so a string has to bring its own quotes, and 1 or null
    // can be passed as they are.
    const auto withMode = [&](const std::string& mode) {
        return R"({"mode": )" + mode + R"(, "allowList": )" + empty + R"(, "blockList": )" + empty + "}";
    };
    // The template must parse with a valid mode; otherwise the failures below could come from the
    // template itself.
    EXPECT_NO_THROW(json::parse(withMode("\"blockList\"")).get<VisibilityPolicy>());
    const std::vector<std::string> inputs = {
        withMode("\"BlockList\""),
        withMode("\"blocklist\""),
        withMode("\"block\""),
        withMode("1"),
        withMode("null"),
        R"({"mode": "allowList", "allowList": )" + empty + "}",
        R"({"mode": "allowList", "allowList": )" + empty + R"(, "blockList": [])" + "}",
        R"({"allowList": )" + empty + R"(, "blockList": )" + empty + "}",
    };
    for (const auto& input : inputs)
        EXPECT_THROW(json::parse(input).get<VisibilityPolicy>(), JsonError) << input;
}

}  // namespace
}  // namespace qm
