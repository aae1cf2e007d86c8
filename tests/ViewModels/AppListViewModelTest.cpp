/*
 * Checks how AppListViewModel narrows its applications to a search query and how it decides
 * whether a window is visible under a policy. The fixture fills the model with two applications
 * and filters once, and the filter tests then read the published list. Setting a query filters
 * again at once, but assigning allApplications changes nothing in that list until applyFilter
 * runs. Subscribers hear of new lists through a manual run loop, which the test drains itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ManualRunLoop.h"
#include "ViewModels/AppListViewModel.h"

namespace qm {
namespace {

ShareableWindow window(const AppIdentity& app, std::uint32_t id, std::string title) {
    return ShareableWindow{id, std::move(title), Rect{0, 0, 100, 100}, true, false, app};
}

// Name and bundle identifier come from the identity, so an application without a bundle identifier
// gets none here either. The process number is 100 for both applications, and a test below expects
// it back.
ShareableApp app(const AppIdentity& identity, std::vector<ShareableWindow> windows) {
    return ShareableApp{identity, 100, identity.applicationName, identity.bundleIdentifier,
                        std::move(windows)};
}

class AppListViewModelTest : public ::testing::Test {
  protected:
    AppListViewModelTest() {
        model.allApplications = {
            app(editor, {window(editor, 1, "Budget 2024"), window(editor, 2, "Notes")}),
            app(mail, {window(mail, 3, "Inbox"), window(mail, 4, "  "), window(mail, 5, "Draft budget")}),
        };
        // Filling allApplications publishes nothing by itself, so without this call the tests
        // would start with an empty list.
        model.applyFilter();
    }

    // Application name and the titles of its windows, per listed application.
    std::vector<std::vector<std::string>> listed() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& a : model.applications().get()) {
            std::vector<std::string> entry{a.applicationName};
            for (const auto& w : a.windows) entry.push_back(w.title);
            out.push_back(entry);
        }
        return out;
    }

    ManualRunLoop loop;
    const AppIdentity editor{"org.example.Editor", "Editor"};
    // Has no bundle identifier, so it can be found by its name and window titles only.
    const AppIdentity mail{std::nullopt, "Mail"};
    AppListViewModel model{loop};
};

TEST_F(AppListViewModelTest, FiltersByNameBundleIdentifierAndWindowTitle) {
    using Listing = std::vector<std::vector<std::string>>;
    struct Case {
        std::string query;
        Listing expected;
    };
    const Listing everything{{"Editor", "Budget 2024", "Notes"}, {"Mail", "Inbox", "  ", "Draft budget"}};
    const std::vector<Case> cases{
        {"", everything},
        {"   \n", everything},
        // The name keeps every window; the other application keeps only its matching windows.
        {"EDIT", {{"Editor", "Budget 2024", "Notes"}}},
        {"BUDGET", {{"Editor", "Budget 2024"}, {"Mail", "Draft budget"}}},
        {"org.example", {{"Editor", "Budget 2024", "Notes"}}},
        {"  mai ", {{"Mail", "Inbox", "  ", "Draft budget"}}},
        // A blank title reads as "Untitled Window".
        {"untitled WIN", {{"Mail", "  "}}},
        {"nothing like it", {}},
        {"", everything},
    };
    // The cases share one model and run in order, so each starts from the result of the one
    // before. The last empty query follows one without matches and shows that filtering loses
    // nothing for good.
    for (const auto& c : cases) {
        model.setSearchQuery(c.query);
        // The query is kept as typed, although matching ignores case and surrounding blanks: "
        // mai " finds Mail and still reads back with its spaces.
        EXPECT_EQ(model.searchQuery().get(), c.query);
        EXPECT_EQ(listed(), c.expected) << "query \"" << c.query << "\"";
    }
}

TEST_F(AppListViewModelTest, ReducedApplicationKeepsItsIdentityAndProcess) {
    // Matches one of Mail's three windows and not its name, so the listed entry is a reduced copy
    // whose other fields must survive.
    model.setSearchQuery("inbox");
    ASSERT_EQ(model.applications().get().size(), 1u);
    const ShareableApp& reduced = model.applications().get().front();
    EXPECT_EQ(reduced.identity, mail);
    EXPECT_EQ(reduced.processID, 100);
    EXPECT_EQ(reduced.bundleIdentifier, std::nullopt);
}

TEST_F(AppListViewModelTest, EveryQueryWritePublishesTheFilteredList) {
    std::vector<std::size_t> sizes;
    auto subscription =
        model.applications().subscribe([&](const auto& apps) { sizes.push_back(apps.size()); });
    // Delivers the list as it stood at subscription, the first 2 in the expected sizes.
    loop.runUntilIdle();
    model.setSearchQuery("budget");
    model.setSearchQuery("zzz");
    model.setSearchQuery("zzz");
    loop.runUntilIdle();
    // After the first 2, "budget" matches a window in both applications and gives 2, and "zzz"
    // gives 0 twice. A repeated query is published again, and three writes before one run of the
    // loop are not merged.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 0, 0}));
}

TEST_F(AppListViewModelTest, NewApplicationsAndPolicyReachNobodyUntilFiltered) {
    model.setSearchQuery("notes");
    model.allApplications = {app(mail, {window(mail, 9, "Notes to self")})};
    EXPECT_EQ(listed(), (std::vector<std::vector<std::string>>{{"Editor", "Notes"}}));
    // The query "notes" is still in force, so the new list is filtered by it and "Notes to self"
    // matches.
    model.applyFilter();
    EXPECT_EQ(listed(), (std::vector<std::vector<std::string>>{{"Mail", "Notes to self"}}));
}

TEST_F(AppListViewModelTest, WindowVisibilityFollowsTheRulesInForce) {
    const ShareableWindow budget = window(editor, 1, "Budget 2024");
    const ShareableWindow inbox = window(mail, 3, "Inbox");
    struct Case {
        const char* label;
        VisibilityPolicy policy;
        SourceVisibilityState budget;
        SourceVisibilityState inbox;
    };
    using S = SourceVisibilityState;
    // A default policy is in allow list mode with empty lists, which hides both windows, so naming
    // the editor is enough to show its window.
    VisibilityPolicy appAllowed;
    appAllowed.allowList.applications = {editor};
    VisibilityPolicy appBlocked;
    appBlocked.mode = VisibilityMode::blockList;
    appBlocked.blockList.applications = {editor};
    VisibilityPolicy windowBlocked;
    windowBlocked.mode = VisibilityMode::blockList;
    // Identity, title and number all fit the inbox window. The editor's window is shown because no
    // block rule names it, not because of the idle allow list.
    windowBlocked.blockList.windows = {WindowIdentity{mail, "Inbox", 3u}};
    windowBlocked.allowList.applications = {editor};  // not in force
    VisibilityPolicy otherNumber;
    // Application and title fit, but the rule carries number 7 and the window has 3, so it does
    // not apply and the window stays hidden.
    otherNumber.allowList.windows = {WindowIdentity{mail, "Inbox", 7u}};
    const std::vector<Case> cases{
        {"empty allow list", VisibilityPolicy{}, S::hidden, S::hidden},
        {"application allowed", appAllowed, S::shown, S::hidden},
        {"application blocked", appBlocked, S::hidden, S::shown},
        {"window blocked, allow list idle", windowBlocked, S::shown, S::hidden},
        {"rule of another window number", otherNumber, S::hidden, S::hidden},
    };
    for (const auto& c : cases) {
        // visibilityState reads the policy at the time of the call, so no applyFilter is needed
        // here.
        model.policy = c.policy;
        EXPECT_EQ(model.visibilityState(budget), c.budget) << c.label;
        EXPECT_EQ(model.visibilityState(inbox), c.inbox) << c.label;
    }
}

}  // namespace
}  // namespace qm
