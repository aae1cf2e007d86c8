/*
 * Checks how a policy, a display and a catalog of windows become either a reason for a blank
 * output or a capture plan with filter, source rectangle and signature. The fixture describes a
 * desktop of two displays, takes a fresh catalog from it for each build and passes both to the
 * builder. Expected signatures are spelt out in full in many tests, since their text must change
 * with what is captured and stay the same otherwise. The last tests take the helpers alone:
 * content bounds, the visible part of a screen and the removal of duplicates.
 */
#include "Services/CaptureFilterBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Model/IcuCollator.h"
#include "Support/FakeDesktopBuilder.h"

namespace qm {
namespace {

constexpr std::int32_t kSelf = 1;
const std::string kSelfBundle = "com.morvanta.quillomere";

// Sorted so that expectations do not depend on the order in which the builder collects windows.
std::vector<std::uint32_t> numbers(const std::vector<CaptureWindowRef>& windows) {
    std::vector<std::uint32_t> result;
    for (const auto& w : windows) result.push_back(w->windowID);
    std::sort(result.begin(), result.end());
    return result;
}

// Sorting keeps duplicates, so a process listed twice makes a comparison fail.
std::vector<std::int32_t> processes(const std::vector<CaptureApplicationRef>& apps) {
    std::vector<std::int32_t> result;
    for (const auto& a : apps) result.push_back(a->processID);
    std::sort(result.begin(), result.end());
    return result;
}

// A desktop with the program's own process and three others. Tests may add to the desktop before
// they build, because the catalog is read from it at each call.
class CaptureFilterBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Display 1 is 1000x800 at scale 2, so signatures give 2000x1600 pixels; its top inset of
        // 24 leaves 776 of the height. Notes has no bundle identifier and can be matched by name
        // alone. Window 102 gives Editor a window on the second display, which plans for display 1
        // must leave out of their signature.
        desk.display(1, {0, 0, 1000, 800}, 2, "Main", {24, 0, 0, 0})
            .display(2, {1000, 0, 800, 600}, 1, "Side")
            .app(kSelf, "Quillomere", kSelfBundle)
            .app(10, "Editor", "com.example.editor")
            .app(20, "Mail", "com.example.mail")
            .app(30, "Notes")
            .window(1, kSelf, {600, 400, 300, 200}, "Quillomere Output")
            .window(101, 10, {20, 30, 100, 80}, "Draft")
            .window(102, 10, {1100, 50, 100, 80}, "Elsewhere")  // on display 2
            .window(201, 20, {200, 100, 300, 200}, "Inbox")
            .window(202, 20, {220, 120, 100, 100}, "Message")
            .window(301, 30, {500, 500, 50, 50}, "Todo");
    }

    // By default window 1, the Output window, is the registered one. Its owner is the program's
    // own process too, so tests that need a registered window elsewhere pass their own set.
    ShareableCatalog catalog(WindowNumberSet registered = {1}) const {
        return ShareableCatalog(desk.content(), kSelf, kSelfBundle, registered, desk.screens, collator);
    }
    CaptureBuildResult build(const VisibilityPolicy& policy, std::optional<std::uint32_t> display = 1u,
                             OutputFrameMode frame = OutputFrameMode::screen,
                             OutputContentMode content = OutputContentMode::sanitized, bool panic = false) const {
        return builder.build(policy, display, catalog(), panic, frame, content);
    }
    // The rules go into the list of the chosen mode and the other list stays empty, so a builder
    // that read the wrong list would give a different result.
    static VisibilityPolicy allow(RuleSet rules) { return VisibilityPolicy{VisibilityMode::allowList, std::move(rules), {}}; }
    static VisibilityPolicy block(RuleSet rules) { return VisibilityPolicy{VisibilityMode::blockList, {}, std::move(rules)}; }

    const AppIdentity editor{"com.example.editor", "Editor"};
    const AppIdentity mail{"com.example.mail", "Mail"};
    const AppIdentity notes{std::nullopt, "Notes"};
    const AppIdentity self{kSelfBundle, "Quillomere"};

    IcuCollator collator{""};
    test::FakeDesktopBuilder desk;
    // The pointer shares no ownership: it aliases an empty shared_ptr and will never delete the
    // screens. They live in desk, which therefore has to be declared before the builder, so that
    // it is constructed earlier and destroyed later.
    CaptureFilterBuilder builder{std::shared_ptr<const Screens>(std::shared_ptr<void>(), &desk.screens)};
};

TEST_F(CaptureFilterBuilderTest, BlankReasonsComeInTheirOrder) {
    struct Case {
        std::string name;
        VisibilityPolicy policy;
        std::optional<std::uint32_t> display;
        OutputContentMode content;
        bool panic;
        OutputBlankReason expected;
    };
    // The rows follow the precedence: panic first, then no display chosen, then a display the
    // catalog does not hold, and last a selection that comes to nothing. The first row has both
    // panic and no display and must report panic. Display 42 is unknown in both content modes, so
    // full desktop does not get round that check. Allowing the program itself counts as selecting
    // nothing.
    const std::vector<Case> cases = {
        {"panic before a missing display", allow({{editor}, {}}), std::nullopt, OutputContentMode::sanitized, true,
         OutputBlankReason::panicHidden},
        {"no display", allow({{editor}, {}}), std::nullopt, OutputContentMode::fullDesktop, false,
         OutputBlankReason::noDisplaySelected},
        {"unknown display, allow list", allow({{editor}, {}}), 42u, OutputContentMode::sanitized, false,
         OutputBlankReason::contentUnavailable},
        {"unknown display, block list", block({}), 42u, OutputContentMode::sanitized, false,
         OutputBlankReason::contentUnavailable},
        {"unknown display, full desktop", block({}), 42u, OutputContentMode::fullDesktop, false,
         OutputBlankReason::contentUnavailable},
        {"only the program itself allowed", allow({{self}, {}}), 1u, OutputContentMode::sanitized, false,
         OutputBlankReason::nothingSelected},
        {"an application that is not running", allow({{AppIdentity{"org.gone", "Gone"}}, {}}), 1u,
         OutputContentMode::sanitized, false, OutputBlankReason::nothingSelected},
        {"an empty allow list", allow({}), 1u, OutputContentMode::sanitized, false, OutputBlankReason::nothingSelected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = build(c.policy, c.display, OutputFrameMode::screen, c.content, c.panic);
        EXPECT_EQ(result.blankReason(), c.expected);
    }
    // A builder without screens, given an empty catalog, must still answer with a reason. The
    // missing display is again reported before the missing content.
    const CaptureFilterBuilder b{nullptr};
    for (const std::optional<std::uint32_t> display : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{1}})
        EXPECT_EQ(b.build(block({}), display, ShareableCatalog::empty(), false, OutputFrameMode::screen,
                          OutputContentMode::sanitized)
                      .blankReason(),
                  display ? OutputBlankReason::contentUnavailable : OutputBlankReason::noDisplaySelected);
}

TEST_F(CaptureFilterBuilderTest, TheSignatureComesOutExactly) {
    test::FakeDesktopBuilder d;
    d.display(1, {0, 0, 1512, 982}, 2, "Built-in", {38, 0, 0, 0})
        .app(412, "Editor", "com.example.editor")
        .app(977, "Mail", "com.example.mail")
        .window(2204, 412, {10, 50, 400, 300}, "Draft")
        .window(2311, 977, {500, 50, 400, 300}, "Inbox");
    const ShareableCatalog c(d.content(), kSelf, kSelfBundle, {}, d.screens, collator);
    const CaptureFilterBuilder b{std::shared_ptr<const Screens>(std::shared_ptr<void>(), &d.screens)};
    // The expected text follows from the numbers above: 1512x982 at scale 2 gives 3024x1964
    // pixels, and the top inset of 38 leaves 982 - 38 = 944 for the height. Nothing is withheld
    // and no blocked application is absent, so the signature ends with the rectangle.
    const auto result = b.build(allow({{editor, mail}, {}}), 1u, c, false, OutputFrameMode::screen,
                                OutputContentMode::sanitized);
    ASSERT_TRUE(result.plan());
    EXPECT_EQ(result.plan()->signature,
              "sanitized:allowList:screen:1:3024x1964:apps[412,977]:windows[2204,2311]:0.00,38.00,1512.00,944.00");
}

TEST_F(CaptureFilterBuilderTest, SignatureSortsNumbersAndTruncatesPixels) {
    // Pixel sizes with fractions show that the signature cuts and does not round: 1999.9 becomes
    // 1999 and 1080.5 becomes 1080.
    ShareableDisplay display{7, "x", {0, 0, 100, 100}, {100, 100}, {1999.9, 1080.5}};
    const auto app = [](std::int32_t pid) { return std::make_shared<const CaptureApplication>(CaptureApplication{pid, "", "a"}); };
    const auto window = [](std::uint32_t id) {
        CaptureWindow w;
        w.windowID = id;
        return std::make_shared<const CaptureWindow>(w);
    };
    // Numbers sort by value and not as text: -2 comes before 4 and 30, and 7 before 4000000000,
    // which also needs the unsigned type to stay positive. The rectangle takes the two-decimal
    // form, where 0.125 gives 0.12 and -0.0 keeps its sign.
    EXPECT_EQ(CaptureFilterBuilder::planSignature({0.125, -0.0, 2.675, 1e3}, OutputContentMode::sanitized,
                                                  VisibilityMode::blockList, display, {app(30), app(-2), app(4)},
                                                  {window(4000000000u), window(7)}, OutputFrameMode::dynamic),
              "sanitized:blockList:dynamic:7:1999x1080:apps[-2,4,30]:windows[7,4000000000]:0.12,-0.00,2.67,1000.00");
}

TEST_F(CaptureFilterBuilderTest, FullDesktopIgnoresRulesAndFrameButLeavesTheProgramOut) {
    // The same empty allow list leaves a sanitized output blank. Here it yields a plan, which
    // shows that the rules are not consulted.
    const auto result = build(allow({}), 1u, OutputFrameMode::dynamic, OutputContentMode::fullDesktop);
    const CapturePlan* plan = result.plan();
    ASSERT_TRUE(plan);
    // The mode of the policy still appears in the signature, but the frame reads "screen" although
    // a dynamic one was asked for. The rectangle covers the full 800 of the height, including the
    // 24 of the top inset.
    EXPECT_EQ(plan->signature, "fullDesktop:allowList:screen:1:2000x1600:apps[1]:windows[]:0.00,0.00,1000.00,800.00");
    EXPECT_EQ(plan->filter.kind(), ContentFilter::Kind::displayExcludingApplications);
    EXPECT_EQ(processes(plan->filter.applications()), (std::vector<std::int32_t>{kSelf}));
    EXPECT_TRUE(plan->filter.windows().empty());
    EXPECT_TRUE(plan->filter.includeMenuBar());
    EXPECT_TRUE(plan->filter.withheldWindows().empty());  // the own process covers the Output window
    EXPECT_EQ(plan->sourceRect, (Rect{0, 0, 1000, 800}));
    EXPECT_EQ(plan->canvasLogicalSize, (Size{1000, 800}));
    EXPECT_FALSE(plan->usesTransparentCanvas);
    EXPECT_TRUE(plan->isFullDesktopCapture);
    EXPECT_EQ(plan->display.id, 1u);
}

TEST_F(CaptureFilterBuilderTest, FullDesktopWithoutOwnProcessExcludesNoWindowsByList) {
    // The catalog holds no process of the program, so there is no application to exclude. The
    // builder then takes the kind that excludes windows, with an empty list, which shows the whole
    // desktop.
    test::FakeDesktopBuilder d;
    d.display(1, {0, 0, 1000, 800}).app(10, "Editor").window(101, 10, {0, 0, 10, 10}, "Draft");
    const ShareableCatalog c(d.content(), kSelf, kSelfBundle, {}, d.screens, collator);
    const auto result = builder.build(block({}), 1u, c, false, OutputFrameMode::screen, OutputContentMode::fullDesktop);
    ASSERT_TRUE(result.plan());
    EXPECT_EQ(result.plan()->filter.kind(), ContentFilter::Kind::displayExcludingWindows);
    EXPECT_TRUE(result.plan()->filter.windows().empty());
    EXPECT_TRUE(result.plan()->filter.includeMenuBar());
    EXPECT_EQ(result.plan()->signature, "fullDesktop:blockList:screen:1:2000x1600:apps[]:windows[]:0.00,0.00,1000.00,800.00");
}

TEST_F(CaptureFilterBuilderTest, OwnWindowsOutsideOwnProcessesAreWithheldEverywhere) {
    // The Output window reported without an owner, and a registered number a foreign process holds.
    desk.window(5, std::nullopt, {0, 0, 100, 100}, "Quillomere Output").window(6, 30, {0, 0, 100, 100}, "Preview");
    // Taken after both windows were added, since a catalog reflects the desktop at the time of the
    // call. Registering 5 and 6 makes them the program's own, whoever holds them.
    const ShareableCatalog c = catalog({1, 5, 6});
    struct Case {
        std::string name;
        VisibilityPolicy policy;
        OutputContentMode content;
        std::vector<std::uint32_t> withheld;
        std::string signatureEnd;
    };
    // A window has to be withheld where the filter would otherwise show it. Excluding kinds would
    // let both through. An allow list with Notes admits 6 through its owner but not the unowned 5,
    // and one with Editor admits neither, so the signature has no self part and ends with the
    // height of the rectangle.
    const std::vector<Case> cases = {
        {"full desktop", allow({}), OutputContentMode::fullDesktop, {5, 6}, ":self[5,6]"},
        {"block list", block({}), OutputContentMode::sanitized, {5, 6}, ":self[5,6]"},
        {"allow list of the holder", allow({{notes}, {}}), OutputContentMode::sanitized, {6}, ":self[6]"},
        {"allow list of another", allow({{editor}, {}}), OutputContentMode::sanitized, {}, ",776.00"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const auto result = builder.build(t.policy, 1u, c, false, OutputFrameMode::screen, t.content);
        ASSERT_TRUE(result.plan());
        const ContentFilter& filter = result.plan()->filter;
        EXPECT_EQ(numbers(filter.withheldWindows()), t.withheld);
        // Checked for all own windows, so those kept out by process and those kept out by
        // withholding must both be refused.
        for (const auto& w : c.selfWindows()) EXPECT_FALSE(filter.permits(*w)) << w->windowID;
        const std::string& signature = result.plan()->signature;
        // Compares the end of the signature alone; the part before it is covered by other tests.
        EXPECT_EQ(signature.substr(signature.size() - t.signatureEnd.size()), t.signatureEnd);
    }
}

TEST_F(CaptureFilterBuilderTest, AllowListIncludesApplicationsAndExceptsSingleWindowsOfOthers) {
    // One window belongs to an allowed application and one to an application that is not allowed.
    // The two take different ways through the builder: the first needs no entry of its own, the
    // second becomes an exception.
    RuleSet rules{{editor}, {WindowIdentity{mail, "Inbox", 201u}, WindowIdentity{editor, "Draft", 101u}}};
    const auto result = build(allow(rules));
    const CapturePlan* plan = result.plan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->filter.kind(), ContentFilter::Kind::displayIncludingApplications);
    EXPECT_EQ(processes(plan->filter.applications()), (std::vector<std::int32_t>{10}));
    // Editor's window is covered by its application; only Mail's window is excepted.
    EXPECT_EQ(numbers(plan->filter.windows()), (std::vector<std::uint32_t>{201}));
    EXPECT_FALSE(plan->filter.includeMenuBar());
    // Editor's window on display 2 is not listed.
    EXPECT_EQ(plan->signature, "sanitized:allowList:screen:1:2000x1600:apps[10]:windows[101,201]:0.00,24.00,1000.00,776.00");
    // With an allow list the area around the chosen windows is not captured, hence the transparent
    // canvas and no menu bar.
    EXPECT_TRUE(plan->usesTransparentCanvas);
    EXPECT_FALSE(plan->isFullDesktopCapture);
    // The canvas has the size of the source rectangle: 800 less the top inset of 24.
    EXPECT_EQ(plan->canvasLogicalSize, (Size{1000, 776}));
}

TEST_F(CaptureFilterBuilderTest, AllowListLeavesTheProgramOutAndKeepsApplicationsWithoutWindowsHere) {
    desk.app(40, "Terminal").window(401, 40, {1200, 100, 100, 100}, "Shell");  // display 2 only
    // The rules name the program both as an application and by its Output window, and both must be
    // dropped. "terminal" finds "Terminal" because names are compared without case. Its one window
    // is on display 2, yet process 40 stays in the filter for display 1, so a window that it opens
    // or moves there is covered.
    const auto result = build(allow({{self, AppIdentity{std::nullopt, "terminal"}}, {WindowIdentity{self, "Quillomere Output", 1u}}}));
    ASSERT_TRUE(result.plan());
    EXPECT_EQ(processes(result.plan()->filter.applications()), (std::vector<std::int32_t>{40}));
    EXPECT_TRUE(result.plan()->filter.windows().empty());
}

TEST_F(CaptureFilterBuilderTest, BlockListExcludesOwnProcessesOnceAndHidesRuleWindows) {
    // The rules repeat the program itself, which is excluded in any case, so process 1 must come
    // out once. The two hidden windows belong to applications that are not blocked, one on each
    // display.
    RuleSet rules{{mail, self}, {WindowIdentity{notes, "Todo", 301u}, WindowIdentity{editor, "Elsewhere", 102u}}};
    const auto result = build(block(rules), 1u, OutputFrameMode::dynamic);
    const CapturePlan* plan = result.plan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->filter.kind(), ContentFilter::Kind::displayExcludingApplications);
    EXPECT_EQ(processes(plan->filter.applications()), (std::vector<std::int32_t>{kSelf, 20}));
    EXPECT_TRUE(plan->filter.includeMenuBar());
    // Hidden windows are withheld wherever they are; the one on display 2 stays out of the signature.
    EXPECT_EQ(numbers(plan->filter.withheldWindows()), (std::vector<std::uint32_t>{102, 301}));
    EXPECT_TRUE(plan->filter.windows().empty());
    const auto live = catalog();
    // Windows 1, 201 and 202 fall with their processes, 102 and 301 are withheld, and 101 remains.
    for (const auto& w : live.liveWindows())
        EXPECT_EQ(plan->filter.permits(*w), w->windowID == 101) << w->windowID;
    // The frame follows Editor's Draft alone: 20,30 100x80 grown by 12.
    EXPECT_EQ(plan->sourceRect, (Rect{8, 18, 124, 104}));
    EXPECT_EQ(plan->signature, "sanitized:blockList:dynamic:1:2000x1600:apps[1,20]:windows[301]:8.00,18.00,124.00,104.00");
}

// A process of a blocked application may start before the next catalog lists it: the filter names
// the application by identity, whether or not one of its processes runs now, and the signature
// changes with a blocked application that runs nowhere, so the stream hears of it.
TEST_F(CaptureFilterBuilderTest, BlockedApplicationsReachTheFilterByIdentityTooAndAbsentOnesTheSignature) {
    // No process of this application is on the desktop, so it cannot be excluded by process
    // number.
    const AppIdentity absent{std::nullopt, "Viewer"};
    const auto result = build(block(RuleSet{{mail, absent}, {}}));
    const CapturePlan* plan = result.plan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(processes(plan->filter.applications()), (std::vector<std::int32_t>{kSelf, 20}));
    const auto newcomer = [](std::int32_t pid, std::string bundle, std::string name) {
        return CaptureApplication{pid, std::move(bundle), std::move(name)};
    };
    // The new processes have numbers that the filter does not list. Mail is recognised by its
    // bundle identifier and the viewer by its name without regard to case; Notes is not blocked
    // and must pass, or the filter would be refusing all newcomers.
    const auto mailAgain = newcomer(70, "com.example.mail", "Mail"), viewer = newcomer(71, "", "viewer"),
               notesAgain = newcomer(72, "", "Notes");
    EXPECT_FALSE(plan->filter.permits(900, 0, &mailAgain));
    EXPECT_FALSE(plan->filter.permits(901, 0, &viewer));
    EXPECT_TRUE(plan->filter.permits(902, 0, &notesAgain));
    // The absent application is written by its name in lower case, as it has no bundle identifier.
    // Mail is running and already present as process 20, so it is not repeated there.
    EXPECT_EQ(plan->signature,
              "sanitized:blockList:screen:1:2000x1600:apps[1,20]:windows[]:0.00,24.00,1000.00,776.00:absent[name:viewer]");
    // A rule of a running application changes the process list instead.
    EXPECT_EQ(build(block(RuleSet{{mail}, {}})).plan()->signature,
              "sanitized:blockList:screen:1:2000x1600:apps[1,20]:windows[]:0.00,24.00,1000.00,776.00");
}

TEST_F(CaptureFilterBuilderTest, AnEmptyBlockListStillCaptures) {
    // Unlike an empty allow list, which blanks the output, an empty block list means that nothing
    // more than the program itself is left out.
    const auto result = build(block({}));
    ASSERT_TRUE(result.plan());
    EXPECT_EQ(processes(result.plan()->filter.applications()), (std::vector<std::int32_t>{kSelf}));
    EXPECT_EQ(result.plan()->signature, "sanitized:blockList:screen:1:2000x1600:apps[1]:windows[]:0.00,24.00,1000.00,776.00");
}

TEST_F(CaptureFilterBuilderTest, RuleSetOrderDoesNotChangeTheSignature) {
    for (int i = 0; i < 40; ++i) desk.app(1000 + i, "App " + std::to_string(i)).window(5000 + i, 1000 + i, {10, 10, 50, 50}, "W");
    RuleSet forward, backward;
    // Another bucket count and the reverse order of insertion make the unordered sets iterate
    // differently while holding the same elements.
    backward.applications.reserve(512);
    backward.windows.reserve(512);
    for (int i = 0; i < 40; ++i) {
        forward.applications.insert(AppIdentity{std::nullopt, "App " + std::to_string(i)});
        // Window 5000 + n belongs to "App n", so both parts count down together: i = 0 gives "App
        // 39" and window 5039. A rule with a mismatched pair would name no window on the desktop.
        forward.windows.insert(WindowIdentity{AppIdentity{std::nullopt, "App " + std::to_string(39 - i)}, "W", 5000u + 39 - i});
    }
    for (int i = 39; i >= 0; --i) {
        backward.applications.insert(AppIdentity{std::nullopt, "App " + std::to_string(i)});
        backward.windows.insert(WindowIdentity{AppIdentity{std::nullopt, "App " + std::to_string(39 - i)}, "W", 5000u + 39 - i});
    }
    // Two checks of the test itself: the sets must be equal, and their first elements must differ.
    // If both iterated in the same order, equal signatures would prove nothing.
    ASSERT_EQ(forward, backward);
    ASSERT_NE(forward.applications.begin()->applicationName, backward.applications.begin()->applicationName);
    for (const VisibilityMode mode : {VisibilityMode::allowList, VisibilityMode::blockList}) {
        for (const OutputFrameMode frame : {OutputFrameMode::screen, OutputFrameMode::dynamic}) {
            // The same rules fill the allow and the block list, so they take effect in whichever
            // mode the loop has reached.
            const auto a = build(VisibilityPolicy{mode, forward, forward}, 1u, frame);
            const auto b = build(VisibilityPolicy{mode, backward, backward}, 1u, frame);
            ASSERT_TRUE(a.plan() && b.plan());
            EXPECT_EQ(a.plan()->signature, b.plan()->signature);
        }
    }
}

TEST_F(CaptureFilterBuilderTest, DynamicFrameFollowsTheSharedWindows) {
    // The default frame state is on screen; one row turns it off to show that such a window is
    // ignored.
    const auto window = [](Rect frame, bool onScreen = true) {
        CaptureWindow w;
        w.frame = frame;
        w.isOnScreen = onScreen;
        return std::make_shared<const CaptureWindow>(w);
    };
    struct Case {
        std::string name;
        std::vector<CaptureWindowRef> windows;
        Rect display;
        std::optional<Rect> expected;
    };
    // In the second row the window is cut to 0..50 across, grown to -12..62 and cut again to
    // 0..62. In the fourth the union is 10.5..310.2 by 20.25..410; grown, rounded outwards and
    // clipped it becomes 0..323 by 8..422, hence 323x414. The window at 999 is 100 wide, but one
    // unit of it lies on the display, so it counts as tiny. Results stay in desktop coordinates,
    // as the third row shows.
    const std::vector<Case> cases = {
        {"grown by 12 on every side", {window({20, 30, 100, 80})}, {0, 0, 1000, 800}, Rect{8, 18, 124, 104}},
        {"clipped before and after growing", {window({-50, 100, 100, 50})}, {0, 0, 1000, 800}, Rect{0, 88, 62, 74}},
        {"a display that does not start at 0", {window({1020, 30, 100, 80})}, {1000, 0, 800, 600},
         Rect{1008, 18, 124, 104}},
        {"united and made integral", {window({10.5, 20.25, 10, 10}), window({300, 400, 10.2, 10})}, {0, 0, 1000, 800},
         Rect{0, 8, 323, 414}},
        {"off-screen and tiny windows count for nothing",
         {window({20, 30, 100, 80}, false), window({20, 30, 1, 80}), window({999, 30, 100, 80})},
         {0, 0, 1000, 800},
         std::nullopt},
        {"no windows", {}, {0, 0, 1000, 800}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureFilterBuilder::contentBounds(c.windows, c.display), c.expected);
    }

    // Only an off-screen window is shared: the whole display.
    desk.app(50, "Hidden").window(501, 50, {20, 30, 100, 80}, "Minimised", false, false);
    const auto result = build(allow({{}, {WindowIdentity{AppIdentity{std::nullopt, "Hidden"}, "Minimised", 501u}}}), 1u,
                              OutputFrameMode::dynamic);
    ASSERT_TRUE(result.plan());
    // Without bounds to follow, the frame falls back to the full display and not to its visible
    // part, which would start at 24.
    EXPECT_EQ(result.plan()->sourceRect, (Rect{0, 0, 1000, 800}));
    EXPECT_EQ(result.plan()->canvasLogicalSize, (Size{1000, 800}));
}

TEST_F(CaptureFilterBuilderTest, DynamicFrameIsDisplayLocal) {
    // The bounds are found in desktop coordinates and then moved to the origin of the display:
    // 1100 - 12 = 1088, less 1000, gives 88. Editor's other window lies on display 1 and does not
    // widen the frame.
    const auto result = build(allow({{editor}, {}}), 2u, OutputFrameMode::dynamic);
    ASSERT_TRUE(result.plan());
    EXPECT_EQ(result.plan()->sourceRect, (Rect{88, 38, 124, 104}));  // 1100,50 on a display at 1000,0
}

TEST_F(CaptureFilterBuilderTest, VisibleScreenRectSkipsTheTopBarAndSidePanels) {
    test::FakeDesktopBuilder d;
    // The insets come as top, left, bottom, right. Display 2 has an origin other than 0, partly
    // negative, to show that the result is local to the display.
    d.display(1, {0, 0, 1440, 900}, 2, "Main", {24, 70, 0, 0})
        .display(2, {1440, -200, 1920, 1080}, 1, "Above right", {30, 0, 50, 60})
        .display(3, {0, 900, 800, 600}, 1, "", {}, false);
    const CaptureFilterBuilder b{std::shared_ptr<const Screens>(std::shared_ptr<void>(), &d.screens)};
    const ShareableCatalog c(d.content(), kSelf, kSelfBundle, {}, d.screens, collator);
    // Expects an id that the catalog holds.
    const auto display = [&](std::uint32_t id) {
        return *std::find_if(c.displays().begin(), c.displays().end(), [id](const auto& x) { return x.id == id; });
    };
    // Left 70 and top 24 move the origin and reduce the size: 1440 - 70 = 1370 and 900 - 24 = 876.
    EXPECT_EQ(b.visibleScreenRect(display(1)), (Rect{70, 24, 1370, 876}));
    // The width loses the right inset, 1920 - 60 = 1860, and the height loses top and bottom, 1080
    // - 30 - 50 = 1000. The origin is 0,30 and not 1440,-170.
    EXPECT_EQ(b.visibleScreenRect(display(2)), (Rect{0, 30, 1860, 1000}));
    // Without insets the whole display is visible.
    EXPECT_EQ(b.visibleScreenRect(display(3)), (Rect{0, 0, 800, 600}));

    // A visible frame reaching past its screen never gives a negative origin.
    FakeScreens odd;
    // The visible frame starts 10 to the left of its screen. The origin is raised from -10 to 0,
    // while the size of 1010x810 is passed on unchanged.
    odd.addScreen(ScreenInfo{1u, "Odd", ScreenRect{0, 0, 1000, 800}, ScreenRect{-10, 0, 1010, 810}, 60, 1});
    const CaptureFilterBuilder oddBuilder{std::shared_ptr<const Screens>(std::shared_ptr<void>(), &odd)};
    EXPECT_EQ(oddBuilder.visibleScreenRect(display(1)), (Rect{0, 0, 1010, 810}));
}

TEST(UniquedTest, KeepsTheFirstOfEachKeyInOrder) {
    const std::vector<std::pair<int, char>> list{{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}};
    // The key is the number, and the letter tells which element survived. The second 3 ('c') and
    // the second 1 ('e') are dropped, and the rest keep their places without being sorted.
    const auto result = uniqued(list, [](const auto& p) { return p.first; });
    EXPECT_EQ(result, (std::vector<std::pair<int, char>>{{3, 'a'}, {1, 'b'}, {2, 'd'}}));
    EXPECT_TRUE(uniqued(std::vector<int>{}, [](int v) { return v; }).empty());
}

}  // namespace
}  // namespace qm
