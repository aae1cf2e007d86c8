/*
 * Checks how a catalog of displays, applications and windows is built from the desktop content and
 * then queried. A fake desktop builder collects displays, applications and windows; its content,
 * the program's own process, bundle identifier and window numbers, the screens and a collator go
 * into the catalog. Construction separates the program's own windows from the live ones, groups
 * windows under application identities, and sorts and names the entries. The queries then narrow
 * the result by display, identity or exclusion. Two orders must be kept apart throughout: live
 * windows come front to back, while the windows inside an application entry are sorted.
 */
#include "Model/ShareableCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Model/IcuCollator.h"
#include "Support/FakeDesktopBuilder.h"

namespace qm {
namespace {

// The process number that is handed to the catalog as the program's own.
constexpr std::int32_t kSelf = 1;
const std::string kSelfBundle = "com.morvanta.quillomere";

class ShareableCatalogTest : public ::testing::Test {
protected:
    // Puts display 1 at the origin, 1000 by 800 points. Window frames in the tests are chosen
    // against these edges.
    void SetUp() override { desk.display(1, {0, 0, 1000, 800}, 2, "Built-in"); }

    // Builds a catalog from what the desk holds at the time of the call. Windows added to the desk
    // afterwards need a new call. The numbers are window numbers to be treated as the program's
    // own, whoever owns them.
    ShareableCatalog catalog(WindowNumberSet numbers = {}, bool onScreenOnly = false) const {
        return ShareableCatalog(desk.content(onScreenOnly), kSelf, kSelfBundle, numbers, desk.screens, collator);
    }
    static std::vector<std::string> names(const std::vector<ShareableApp>& apps) {
        std::vector<std::string> result;
        for (const auto& a : apps) result.push_back(a.applicationName);
        return result;
    }
    // Two overloads are needed because the live queries return references to capture windows,
    // while the application entries hold ShareableWindow values.
    static std::vector<std::uint32_t> numbers(const std::vector<CaptureWindowRef>& windows) {
        std::vector<std::uint32_t> result;
        for (const auto& w : windows) result.push_back(w->windowID);
        return result;
    }
    static std::vector<std::uint32_t> numbers(const std::vector<ShareableWindow>& windows) {
        std::vector<std::uint32_t> result;
        for (const auto& w : windows) result.push_back(w.id);
        return result;
    }
    static std::vector<std::int32_t> processes(const std::vector<CaptureApplicationRef>& apps) {
        std::vector<std::int32_t> result;
        for (const auto& a : apps) result.push_back(a->processID);
        return result;
    }

    IcuCollator collator{""};
    test::FakeDesktopBuilder desk;
};

TEST_F(ShareableCatalogTest, OwnProcessesAndWindowsAreKeptApart) {
    desk.app(kSelf, "Quillomere", kSelfBundle)
        .app(2, "Quillomere Helper", kSelfBundle)  // another process with the program's bundle identifier
        .app(3, "Editor", "com.example.editor")
        .window(10, kSelf, {0, 0, 100, 100}, "Quillomere Output")
        .window(20, 2, {0, 0, 100, 100}, "Helper")
        .window(30, 3, {0, 0, 100, 100}, "Registered by us, owned by the editor")
        .window(31, 3, {0, 0, 100, 100}, "Draft")
        .window(40, std::nullopt, {0, 0, 100, 100}, "Ownerless, registered")
        .window(50, 3, {0, 0, 100, 20}, "Editor panel", false, true, 8);
    // A window is the program's own for one of three reasons: its process is kSelf (10), its
    // process has the same bundle identifier (20), or its number is registered here (30 and 40).
    // Registration wins over the editor's ownership of 30, and it works for 40, which has no owner
    // at all.
    const ShareableCatalog c = catalog({30, 40});

    EXPECT_EQ(processes(c.selfApplications()), (std::vector<std::int32_t>{kSelf, 2}));
    // Live applications still include the program's own processes. Only the windows are separated.
    EXPECT_EQ(processes(c.liveApplications()), (std::vector<std::int32_t>{kSelf, 2, 3}));
    // The service's order: front to back.
    EXPECT_EQ(numbers(c.selfWindows()), (std::vector<std::uint32_t>{40, 30, 20, 10}));
    EXPECT_EQ(numbers(c.liveWindows()), (std::vector<std::uint32_t>{31}));  // the panel's layer is not 0
    ASSERT_EQ(c.applications().size(), 1u);
    EXPECT_EQ(numbers(c.applications()[0].windows), (std::vector<std::uint32_t>{31}));
}

TEST_F(ShareableCatalogTest, WithoutABundleIdentifierOnlyTheProcessIsOwn) {
    desk.app(kSelf, "Quillomere").app(2, "Other", kSelfBundle).window(10, 2, {0, 0, 10, 10}, "Other window");
    // Passes no bundle identifier for the program. Process 2 then counts as foreign although it
    // carries kSelfBundle, and its window is live.
    const ShareableCatalog c(desk.content(), kSelf, std::nullopt, {}, desk.screens, collator);
    EXPECT_EQ(processes(c.selfApplications()), (std::vector<std::int32_t>{kSelf}));
    EXPECT_EQ(numbers(c.liveWindows()), (std::vector<std::uint32_t>{10}));
}

TEST_F(ShareableCatalogTest, EntriesAreNormalisedAndDropped) {
    struct Case {
        std::string name;
        std::string appName, bundle;
        std::vector<std::pair<std::optional<std::string>, bool>> windows;  // title, on screen
        bool expectsEntry;
        std::vector<std::string> shownTitles;
    };
    // An application gets an entry only if its trimmed name is neither empty nor exactly "Unknown
    // App", and at least one window remains. A title of "Window" is dropped regardless of case and
    // surrounding space. A blank or missing title is dropped off screen, but on screen it stays
    // and is shown as "Untitled Window".
    const std::vector<Case> cases = {
        {"name trimmed before the Unknown App test", " Unknown App ", "", {{"Doc", true}}, false, {}},
        {"a small letter makes it a real name", "Unknown app", "", {{"Doc", true}}, true, {"Doc"}},
        {"an empty name", "  ", "", {{"Doc", true}}, false, {}},
        {"windows titled Window", "Tool", "", {{"Window", true}, {" window ", true}}, false, {}},
        {"off-screen blank title dropped, on-screen kept", "Tool", "", {{"   ", false}, {"   ", true}}, true,
         {"Untitled Window"}},
        {"a missing title on screen stays", "Tool", "", {{std::nullopt, true}}, true, {"Untitled Window"}},
        {"a missing title off screen goes", "Tool", "", {{std::nullopt, false}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate desk for each case, so applications and windows from earlier cases cannot add
        // entries.
        test::FakeDesktopBuilder d;
        d.display(1, {0, 0, 1000, 800}).app(5, c.appName, c.bundle);
        std::uint32_t id = 100;
        // The last two arguments are the active flag and the on-screen flag. Swapping them would
        // still compile.
        for (const auto& [title, onScreen] : c.windows) d.window(id++, 5, {0, 0, 50, 50}, title, false, onScreen);
        // The local catalog hides the fixture's function of the same name until the end of the
        // loop body.
        const ShareableCatalog catalog(d.content(), kSelf, kSelfBundle, {}, d.screens, collator);
        ASSERT_EQ(catalog.applications().size(), c.expectsEntry ? 1u : 0u);
        // Without an entry, the index 0 below would reach past the end of an empty list.
        if (!c.expectsEntry) continue;
        std::vector<std::string> titles;
        for (const auto& w : catalog.applications()[0].windows) titles.push_back(w.displayTitle());
        EXPECT_EQ(titles, c.shownTitles);
    }
}

TEST_F(ShareableCatalogTest, BlankBundleIdentifierGivesANameIdentityButIsKeptAsReported) {
    desk.app(5, "  Notes  ", "   ").window(100, 5, {0, 0, 50, 50}, "Todo");
    const ShareableCatalog c = catalog();
    ASSERT_EQ(c.applications().size(), 1u);
    const ShareableApp& app = c.applications()[0];
    // The identity uses trimmed values, and a blank bundle identifier counts as none, so the name
    // alone identifies the application. The entry's own fields below keep the spaces as reported.
    EXPECT_EQ(app.identity, (AppIdentity{std::nullopt, "Notes"}));
    EXPECT_EQ(app.bundleIdentifier, std::optional<std::string>("   "));
    EXPECT_EQ(app.applicationName, "  Notes  ");
    EXPECT_EQ(app.processID, 5);
    EXPECT_EQ(app.windows[0].application, app.identity);
}

TEST_F(ShareableCatalogTest, TwoProcessesOfOneApplicationShareAnEntryNamedByTheFirstWindow) {
    // The names and bundle identifiers of the two processes differ only in surrounding spaces.
    // Trimming gives both the same identity, so they share one entry.
    desk.app(5, "Browser", "org.example.browser")
        .app(6, "Browser ", " org.example.browser")
        .window(100, 5, {0, 0, 50, 50}, "Tab one")
        .window(101, 6, {0, 0, 50, 50}, "Tab two");  // front-most, so first in the service's order
    const ShareableCatalog c = catalog();
    ASSERT_EQ(c.applications().size(), 1u);
    // Process number and name come from process 6, because its window 101 is met first. The
    // windows are then sorted by title, so 100, "Tab one", precedes 101.
    EXPECT_EQ(c.applications()[0].processID, 6);
    EXPECT_EQ(c.applications()[0].applicationName, "Browser ");
    EXPECT_EQ(numbers(c.applications()[0].windows), (std::vector<std::uint32_t>{100, 101}));
}

TEST_F(ShareableCatalogTest, WindowsAndApplicationsComeInTheirOrders) {
    desk.app(5, "Editor")
        .window(100, 5, {0, 0, 50, 50}, "Aardvark", false, false)
        .window(101, 5, {0, 0, 50, 50}, "beta")
        .window(102, 5, {0, 0, 50, 50}, "Alpha")
        .window(103, 5, {0, 0, 50, 50}, "Zulu", true)
        .app(6, "zeta")
        .window(200, 6, {0, 0, 50, 50}, "z")
        .app(7, "Aardvark Tools")
        .window(300, 7, {0, 0, 50, 50}, "t")
        .app(8, "Alpha")
        .window(400, 8, {0, 0, 50, 50}, "a");
    const ShareableCatalog c = catalog();
    // The editor leads because it has an active window. The others follow by name, which also
    // shows that sorting does not depend on process numbers or the order of opening.
    EXPECT_EQ(names(c.applications()), (std::vector<std::string>{"Editor", "Aardvark Tools", "Alpha", "zeta"}));
    // Active comes before title: "Zulu" (103) is first. Then the on-screen windows by title,
    // "Alpha" and "beta", and last the off-screen window 100, although "Aardvark" would sort ahead
    // of them.
    EXPECT_EQ(numbers(c.applications()[0].windows), (std::vector<std::uint32_t>{103, 102, 101, 100}));
}

TEST_F(ShareableCatalogTest, DisplaysAreOrderedNamedAndSized) {
    test::FakeDesktopBuilder d;
    d.display(7, {0, 0, 1512, 982}, 2, "Built-in Retina Display")
        .display(3, {-1920, 0, 1920, 1080}, 1, "LG")
        .display(9, {0, -1080, 1920, 1080}, 1, "", {}, false)  // stacked above 7, no screen
        .display(4, {1512, 0, 800, 600}, 1.5);
    const ShareableCatalog c(d.content(), kSelf, kSelfBundle, {}, d.screens, collator);
    std::vector<std::uint32_t> order;
    for (const auto& display : c.displays()) order.push_back(display.id);
    // Displays are ordered from left to right, then from top to bottom. Display 3 starts at x
    // -1920; 9 and 7 both start at x 0, where y -1080 comes before y 0; display 4 follows at x
    // 1512.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 9, 7, 4}));
    // Without a reported name, the name is made from the display number.
    EXPECT_EQ(c.displays()[1].name, "Display 9");
    EXPECT_EQ(c.displays()[2].name, "Built-in Retina Display");
    EXPECT_EQ(c.displays()[2].logicalSize, (Size{1512, 982}));
    // Pixels are points times the scale: 1512 x 982 at scale 2 gives 3024 x 1964, and 800 x 600 at
    // 1.5 gives 1200 x 900.
    EXPECT_EQ(c.displays()[2].pixelSize, (Size{3024, 1964}));
    EXPECT_EQ(c.displays()[3].pixelSize, (Size{1200, 900}));
    EXPECT_EQ(c.liveDisplaysByID().size(), 4u);

    ShareableDisplay fractional;
    fractional.logicalSize = Size{1512.9, 982.2};
    // The description cuts off fractions. Rounding would turn 1512.9 into 1513.
    EXPECT_EQ(fractional.sizeDescription(), "1512 x 982");
}

TEST_F(ShareableCatalogTest, AWindowIsOnADisplayOnlyWhenItOverlapsByMoreThanAPoint) {
    desk.display(2, {1000, 0, 800, 600});
    const ShareableCatalog c = catalog();
    struct Case {
        std::optional<std::uint32_t> display;
        Rect frame;
        bool expected;
    };
    // Display 1 ends at x 1000 and y 800. A frame starting at x 999 overlaps by exactly 1 point
    // and does not count; one starting at 998.5 overlaps by 1.5 and does. The same limit applies
    // to the height, so a frame 1 point high is never on the display. No display, or the unknown
    // number 42, means no restriction, so even a far-away frame is accepted.
    for (const Case& t : std::vector<Case>{{1, {999, 100, 200, 200}, false},
                                           {1, {998.5, 100, 200, 200}, true},
                                           {1, {100, 799, 200, 200}, false},
                                           {1, {100, 100, 200, 1}, false},
                                           {1, {2000, 0, 10, 10}, false},
                                           {std::nullopt, {5000, 5000, 1, 1}, true},
                                           {42, {5000, 5000, 1, 1}, true},
                                           {2, {999, 100, 200, 200}, true}}) {
        EXPECT_EQ(c.isOnDisplay(t.display, t.frame), t.expected)
            << (t.display ? int(*t.display) : -1) << " " << t.frame.x << "," << t.frame.y;
    }
}

TEST_F(ShareableCatalogTest, ApplicationsOnADisplayKeepOnlyItsWindowsAndSortAgain) {
    desk.display(2, {1000, 0, 800, 600})
        .app(5, "Alpha")
        .window(100, 5, {1100, 0, 50, 50}, "On two", true)
        .window(101, 5, {0, 0, 50, 50}, "On one")
        .app(6, "Beta")
        .window(200, 6, {0, 0, 50, 50}, "Also on one")
        .app(7, "Gamma")
        .window(300, 7, {1100, 0, 50, 50}, "Only on two");
    const ShareableCatalog c = catalog();
    EXPECT_EQ(names(c.applications()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    // Gamma has no window on display 1, so its whole entry goes. Alpha keeps its entry but loses
    // window 100.
    const auto onOne = c.applications(1u, collator);
    EXPECT_EQ(names(onOne), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(numbers(onOne[0].windows), (std::vector<std::uint32_t>{101}));
    // Alpha's active window lies on display 2, so on display 1 it sorts among the inactive ones.
    desk.app(8, "Aaa").window(400, 8, {0, 0, 50, 50}, "x");
    const auto again = catalog().applications(1u, collator);
    EXPECT_EQ(names(again), (std::vector<std::string>{"Aaa", "Alpha", "Beta"}));

    // No display and an unknown display both give back the complete list in its original order,
    // not an empty one.
    for (const std::optional<std::uint32_t> display : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{42}})
        EXPECT_EQ(c.applications(display, collator), c.applications());
}

TEST_F(ShareableCatalogTest, WindowRulesMatchByNumberOnlyWithinTheirApplication) {
    desk.display(2, {1000, 0, 800, 600})
        .app(5, "Editor", "com.example.editor")
        .app(6, "Mail", "com.example.mail")
        .window(100, 5, {1100, 0, 50, 50}, "Draft")  // on display 2
        .window(101, 5, {0, 0, 50, 50}, "Draft")
        .window(102, 5, {0, 0, 50, 50}, "  DRAFT ")
        .window(103, 5, {0, 0, 50, 50}, "Notes")
        .window(200, 6, {0, 0, 50, 50}, "Inbox");
    const ShareableCatalog c = catalog();
    const AppIdentity editor{"com.example.editor", "Editor"};
    // Live windows come front to back: the later a window was opened, the earlier it is listed.
    struct Case {
        std::string name;
        WindowIdentity identity;
        std::optional<std::uint32_t> display;
        std::vector<std::uint32_t> expected;
    };
    // The number is tried first, within the rule's application. If that application holds it, the
    // title is ignored, and a window on the wrong display gives an empty result with no fallback.
    // Only when the number is absent, gone, or held by another application does the title decide,
    // trimmed and without regard to case. Thus number 999 with " draft" gives 102 and 101 on
    // display 1, and window 100 joins them only when no display is given.
    const std::vector<Case> cases = {
        {"a number on another display gives nothing, not the same title here", {editor, "Draft", 100u}, 1u, {}},
        {"a number on the display gives that window alone", {editor, "Something else", 103u}, 1u, {103}},
        {"a number that is gone falls back to the title", {editor, " draft", 999u}, 1u, {102, 101}},
        {"no number: every title match on the display", {editor, "Draft", std::nullopt}, 1u, {102, 101}},
        {"no display: every title match", {editor, "draft", std::nullopt}, std::nullopt, {102, 101, 100}},
        // A recycled number now owned by Mail does not share Mail's window.
        {"a number another application holds falls back to the title", {editor, "Draft", 200u}, 1u, {102, 101}},
        {"the title only within the application", {editor, "Inbox", std::nullopt}, 1u, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(numbers(c.liveWindows(t.identity, t.display)), t.expected);
    }
}

TEST_F(ShareableCatalogTest, ApplicationsMatchOnTheTrimmedValuesIdentitiesAreBuiltFrom) {
    desk.app(5, " Padded Editor ", " com.example.editor ")
        .app(6, "  Notes", "")
        .app(7, "notes", "org.example.notes")
        .app(8, "Empty", "")
        .window(100, 5, {0, 0, 50, 50}, "Draft")
        .window(200, 6, {0, 0, 50, 50}, "Todo");
    const ShareableCatalog c = catalog();
    // The identity the catalog shows for each application finds its process again.
    for (const ShareableApp& app : c.applications()) {
        SCOPED_TRACE(app.applicationName);
        // Process 5 is reported with padded values, while the identity holds trimmed ones.
        // Matching must trim in the same way, or an identity taken from the catalog would not find
        // its own process. Processes 7 and 8 have no windows and so no entry in this loop.
        const auto found = c.liveApplications({app.identity});
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0]->processID, app.processID);
        EXPECT_FALSE(c.liveWindows(app.identity, 1u).empty());
    }
    struct Case {
        std::string name;
        std::vector<AppIdentity> identities;
        std::vector<std::int32_t> expected;
    };
    // An identity with a bundle identifier is matched by that alone: "whatever" still finds
    // process 7, and "ORG.example.notes" finds nothing although the name "notes" would match.
    // Without one, the name decides, even for processes that do have a bundle identifier. In the
    // fifth case the first identity yields 7, the second matches 6 and 7, and 7 is not repeated,
    // which gives 7, 6.
    const std::vector<Case> cases = {
        {"by name, case-insensitively, with or without a bundle on the object", {{std::nullopt, "NOTES"}}, {6, 7}},
        {"by bundle identifier exactly", {{"org.example.notes", "whatever"}}, {7}},
        {"bundle identifiers are not folded", {{"ORG.example.notes", "notes"}}, {}},
        {"an empty bundle identifier matches empty ones only", {{"", "x"}}, {6, 8}},
        {"each process once, at the first identity", {{"org.example.notes", "n"}, {std::nullopt, "notes"}}, {7, 6}},
        {"in the order of the identities", {{std::nullopt, "Empty"}, {"com.example.editor", "E"}}, {8, 5}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(processes(c.liveApplications(t.identities)), t.expected);
    }
}

TEST_F(ShareableCatalogTest, LiveWindowsLeaveOutTheGivenWindowsApplicationsAndOtherDisplays) {
    desk.display(2, {1000, 0, 800, 600})
        .app(5, "Editor")
        .app(6, "Mail")
        .window(100, 5, {0, 0, 50, 50}, "a")
        .window(101, 5, {0, 0, 50, 50}, "b")
        .window(102, 5, {1100, 0, 50, 50}, "c")
        .window(200, 6, {0, 0, 50, 50}, "d");
    const ShareableCatalog c = catalog();
    const auto mail = c.liveApplications({AppIdentity{std::nullopt, "Mail"}});
    const auto b = c.liveWindows(AppIdentity{std::nullopt, "Editor"}, 1u);
    EXPECT_EQ(numbers(b), (std::vector<std::uint32_t>{101, 100}));
    // On display 1 are 100, 101 and 200. Window 101 is left out by itself and 200 through its
    // application Mail, so only 100 remains. The excluded objects come from the same catalog.
    EXPECT_EQ(numbers(c.liveWindows(1u, {b[0]}, mail)), (std::vector<std::uint32_t>{100}));
    EXPECT_EQ(numbers(c.liveWindows(std::nullopt, {}, {})), (std::vector<std::uint32_t>{200, 102, 101, 100}));
}

TEST_F(ShareableCatalogTest, TheEmptyCatalogYieldsNothing) {
    const ShareableCatalog c = ShareableCatalog::empty();
    const AppIdentity app{std::nullopt, "Editor"};
    // Elsewhere a missing or unknown display lifts the restriction. Here that must still give
    // nothing, as there are no windows to return.
    for (const std::optional<std::uint32_t> display :
         {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{0}, std::optional<std::uint32_t>{1}}) {
        EXPECT_TRUE(c.applications(display, collator).empty());
        EXPECT_TRUE(c.liveWindows(app, display).empty());
        EXPECT_TRUE(c.liveWindows(WindowIdentity{app, "x", 1u}, display).empty());
        EXPECT_TRUE(c.liveWindows(display, {}, {}).empty());
    }
    EXPECT_TRUE(c.liveApplications({app}).empty());
    EXPECT_TRUE(c.displays().empty());
    EXPECT_TRUE(c.liveDisplaysByID().empty());
    EXPECT_TRUE(c.selfWindows().empty());
}

TEST(ShareableValuesTest, DisplayTitleAndEquality) {
    const AppIdentity app{std::nullopt, "Editor"};
    ShareableWindow w{7, "  Report \n", {0, 0, 10, 10}, true, false, app};
    // Trimming affects only the shown title. The stored one keeps its spaces and line break.
    EXPECT_EQ(w.displayTitle(), "Report");
    ShareableWindow other = w;
    EXPECT_EQ(w, other);
    EXPECT_EQ(std::hash<ShareableWindow>{}(w), std::hash<ShareableWindow>{}(other));
    other.frame.width = 11;
    EXPECT_NE(w, other);
    // Composed and decomposed forms are one text.
    ShareableWindow composed = w, decomposed = w;
    // C3 A9 is the UTF-8 form of the single character é, and CC 81 below is the combining accent
    // after a plain e. Equality and hash must treat the two alike.
    composed.title = "Caf\xC3\xA9";
    decomposed.title = "Cafe\xCC\x81";
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<ShareableWindow>{}(composed), std::hash<ShareableWindow>{}(decomposed));

    const ShareableApp a{app, 5, "Editor", std::nullopt, {w}};
    ShareableApp b = a;
    EXPECT_EQ(a, b);
    // An empty bundle identifier is not the same as none, so the entries differ although their
    // identities are equal.
    b.bundleIdentifier = "";
    EXPECT_NE(a, b);
    // With no bundle identifier the id is built from the name in lower case, with a "name:"
    // prefix.
    EXPECT_EQ(a.id(), "name:editor");
}

}  // namespace
}  // namespace qm
