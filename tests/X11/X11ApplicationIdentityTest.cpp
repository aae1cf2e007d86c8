// An application is one identity per process for the process's life, and the stream judges a
// process it was not told about by that identity from its first window on. Clients are sample
// programs, each a process of its own; its WM_CLASS is its title.
#include <unistd.h>

#include <algorithm>

#include "Model/IcuCollator.h"
#include "Model/ShareableCatalog.h"
#include "Platform/X11/X11Screens.h"
#include "Services/CaptureFilterBuilder.h"
#include "Support/X11/SampleClient.h"
#include "X11StreamFixture.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Each colour tells which process a pixel came from, so kHiddenToo marks a second process of a
// blocked application apart from the first. The values carry no alpha; comparisons with frame
// pixels go through opaque().
constexpr std::uint32_t kShown = 0x3366cc, kShownToo = 0x33cc66, kLater = 0x66aa22, kHidden = 0xd01070,
                        kHiddenToo = 0xa020f0, kNumbered = 0xe0a010;

// Offsets count from the window's top-left corner on the root. With the full display streamed, the
// resulting root point is used directly as a frame pixel.
Point inside(const Rect& r, double dx, double dy) { return Point{r.x + dx, r.y + dy}; }
// Fractions are dropped and the point is not checked here, so it must lie within the image.
std::uint32_t at(const Image& image, Point p) { return image.pixel(int(p.x), int(p.y)); }
std::string id(xcb_window_t w) { return std::to_string(w); }

class X11ApplicationIdentityTest : public X11StreamFixture {
protected:
    // This overload hides the fixture's function of the same name, so the call has to be qualified
    // to reach it; it only fixes the two colours.
    void churnFrames(SampleClient& shown, int rounds) { X11StreamFixture::churnFrames(shown, rounds, kShown, kShownToo); }
};

TEST_P(X11ApplicationIdentityTest, ANewProcessOfAListedApplicationIsJudgedByItFromItsFirstFrame) {
    // Excluding: a second process of the blocked application stays out, its top-level and the
    // child it puts inside a shown window alike, while an application no list names comes in.
    {
        SCOPED_TRACE("excluding applications");
        auto shown = client("Shown", kShown, "400x300+100+100");
        auto blocked = client("Blocked", kHidden, "200x150+900+100");
        ASSERT_TRUE(shown && blocked);
        const xcb_window_t s = shown->windows().at(0);
        runFor(200ms);
        auto c = content();
        ASSERT_TRUE(c && !c->displays.empty());
        // The content was read before the second "Blocked" process starts, so the filter can name
        // only the first one's process.
        show(ContentFilter::excludingApplications(c->displays[0], {applicationOf(*c, blocked->pid())}, {}));
        const Rect sRect = local->rootRect(s);
        // Waiting for this frame makes the next clients start while the filter is already in
        // force. The point (350, 250) lies clear of the child added later, which covers 30 to 130
        // by 30 to 110 of the window.
        ASSERT_TRUE(frameWhere([&](const Image& f) { return at(f, inside(sRect, 350, 250)) == opaque(kShown); }, 5s));

        auto again = client("Blocked", kHiddenToo, "300x200+600+500");
        auto fresh = client("Fresh", kShownToo, "200x150+1300+700");
        ASSERT_TRUE(again && fresh);
        // The child sits in a window of the shown process but belongs to the blocked application's
        // new one, so judging by the top-level window alone would let it through.
        ASSERT_NE(again->make("child " + id(s) + " 100x80+30+30 " + SampleClient::hex(kHiddenToo)), 0u);
        const Point freshPoint = inside(local->rootRect(fresh->windows().at(0)), 100, 75);
        // The points are the middles of their windows: for the 100x80 child at (30, 30) that is 30
        // + 50 = 80 and 30 + 40 = 70.
        const Point childPoint = inside(sRect, 80, 70), againPoint = inside(local->rootRect(again->windows().at(0)), 150, 100);
        EXPECT_TRUE(frameWhere([&](const Image& f) {
            // All three must hold in one frame: the new application's colour proves that the
            // stream has taken in processes started after the filter. A pixel left out is 0 with
            // its alpha, which differs from opaque black.
            return at(f, freshPoint) == opaque(kShownToo) && at(f, childPoint) == 0u && at(f, againPoint) == 0u;
        }, 5s)) << "no frame shows the new application while leaving the blocked one's new process out";
        churnFrames(*shown, 10);
        expectNoFrameShows({opaque(kHidden), opaque(kHiddenToo)}, "excluding applications");
    }
    // A block list naming an application none of whose processes ran when the filter was built.
    {
        SCOPED_TRACE("a blocked application that was not running");
        auto shown = client("Present", kShown, "400x300+100+400");
        ASSERT_TRUE(shown);
        runFor(200ms);
        auto c = content();
        ASSERT_TRUE(c && !c->displays.empty());
        const X11Screens screens(desktop->display());
        const IcuCollator collator("");
        RuleSet rules;
        // Both parts are the title the client gets below, since its WM_CLASS is its title. No
        // process has this identity yet, so the catalog has none to offer the builder.
        rules.applications.insert(AppIdentity{"Absent", "Absent"});
        const CaptureFilterBuilder builder(std::make_shared<X11Screens>(desktop->display()));
        const auto result = builder.build(VisibilityPolicy{VisibilityMode::blockList, {}, rules},
                                          c->displays[0]->displayID,
                                          ShareableCatalog(*c, getpid(), std::nullopt, {}, screens, collator), false,
                                          OutputFrameMode::screen, OutputContentMode::sanitized);
        ASSERT_TRUE(result.plan());
        show(result.plan()->filter);
        const Point sPoint = inside(local->rootRect(shown->windows().at(0)), 350, 250);
        ASSERT_TRUE(frameWhere([&](const Image& f) { return at(f, sPoint) == opaque(kShown); }, 5s));
        auto absent = client("Absent", kHidden, "300x200+900+100");
        ASSERT_TRUE(absent);
        const Point absentPoint = inside(local->rootRect(absent->windows().at(0)), 150, 100);
        churnFrames(*shown, 10);
        EXPECT_TRUE(frameWhere([&](const Image& f) { return at(f, absentPoint) == 0u; }, 5s));
        expectNoFrameShows({opaque(kHidden)}, "a blocked application that was not running");
    }
    // Including: the new process of an included application waits for a filter that names it.
    {
        SCOPED_TRACE("including applications");
        auto shown = client("Included", kShown, "400x300+100+400");
        ASSERT_TRUE(shown);
        runFor(200ms);
        auto c = content();
        ASSERT_TRUE(c);
        show(ContentFilter::includingApplications(c->displays[0], {applicationOf(*c, shown->pid())}, {}));
        const Point sPoint = inside(local->rootRect(shown->windows().at(0)), 350, 250);
        ASSERT_TRUE(frameWhere([&](const Image& f) { return at(f, sPoint) == opaque(kShown); }, 5s));
        auto later = client("Included", kLater, "200x150+900+100");
        ASSERT_TRUE(later);
        const Point laterPoint = inside(local->rootRect(later->windows().at(0)), 100, 75);
        churnFrames(*shown, 10);
        expectNoFrameShows({opaque(kLater)}, "before the filter names it");

        // The earlier content predates the second process, so it has to be read again before
        // applicationOf can find that pid.
        c = content();
        ASSERT_TRUE(c);
        show(ContentFilter::includingApplications(
            c->displays[0], {applicationOf(*c, shown->pid()), applicationOf(*c, later->pid())}, {}));
        // The same point that had to stay without kLater now shows it, so it was the filter that
        // kept the window out, not its place or a failure to draw.
        EXPECT_TRUE(frameWhere([&](const Image& f) { return at(f, laterPoint) == opaque(kLater); }, 5s));
    }
}

TEST_P(X11ApplicationIdentityTest, AProcessKeepsItsApplicationWhateverClassesItsWindowsTakeLater) {
    auto alpha = client("Alpha", kHidden, "300x200+100+100");
    auto numbered = client("Numbered", kNumbered, "200x150+900+100");
    auto shown = client("Shown", kShown, "300x200+500+600");
    ASSERT_TRUE(alpha && numbered && shown);
    const xcb_window_t n = numbered->windows().at(0);
    runFor(200ms);
    const X11Screens screens(desktop->display());
    const IcuCollator collator("");
    const auto catalogOf = [&](const ShareableContent& c) {
        return ShareableCatalog(c, getpid(), std::nullopt, {}, screens, collator);
    };
    // Read before any class changes, this is the baseline for the identities checked again later.
    auto first = content();
    ASSERT_TRUE(first && !first->displays.empty());
    EXPECT_EQ(applicationOf(*first, alpha->pid())->bundleIdentifier, "Alpha");
    // The block list names Alpha as a whole and the other application's window by its number.
    RuleSet rules;
    rules.applications.insert(AppIdentity{"Alpha", "Alpha"});
    // The rule keeps the class and title the window started with, although the class becomes Delta
    // before the filter is built.
    rules.windows.insert(WindowIdentity{AppIdentity{"Numbered", "Numbered"}, "Numbered", n});
    const VisibilityPolicy policy{VisibilityMode::blockList, {}, rules};

    // Alpha opens a window of another class and raises it, then renames its first one's class;
    // the other application renames the class of its window.
    const xcb_window_t second = alpha->make("new 300x200+400+250 Alpha Two");
    ASSERT_NE(second, 0u);
    alpha->execute("class " + id(second) + " Beta");
    alpha->execute("raise " + id(second));
    alpha->execute("class @0 Gamma");
    numbered->execute("class @0 Delta");
    runFor(200ms);

    auto later = content();
    ASSERT_TRUE(later);
    const auto app = applicationOf(*later, alpha->pid());
    EXPECT_EQ(app->bundleIdentifier, "Alpha");
    EXPECT_EQ(app->applicationName, "Alpha");
    for (const auto& w : later->windows) {
        if (w->owningApplication && w->owningApplication->processID == alpha->pid()) {
            // This compares the application objects themselves, not their names: windows now
            // classed Beta and Gamma must share the one object of their process.
            EXPECT_EQ(w->owningApplication, app) << "window " << w->windowID;
        }
    }
    EXPECT_EQ(applicationOf(*later, numbered->pid())->bundleIdentifier, "Numbered");

    const CaptureFilterBuilder builder(std::make_shared<X11Screens>(desktop->display()));
    // The catalog comes from the later content, so the old rules must still match after the
    // classes have changed.
    const auto result = builder.build(policy, later->displays[0]->displayID, catalogOf(*later), false,
                                      OutputFrameMode::screen, OutputContentMode::sanitized);
    ASSERT_TRUE(result.plan());
    // This refers into the plan held by result, so result has to live as long as filter is used.
    const ContentFilter& filter = result.plan()->filter;
    EXPECT_TRUE(std::any_of(filter.applications().begin(), filter.applications().end(),
                            [&](const auto& a) { return a->processID == alpha->pid(); }));
    // Alpha is excluded as an application, while the other process is matched by one window's
    // number and appears among the withheld windows.
    EXPECT_TRUE(std::any_of(filter.withheldWindows().begin(), filter.withheldWindows().end(),
                            [&](const auto& w) { return w->windowID == n; }));

    ASSERT_TRUE(start(filter, fullDisplay()));
    const Point shownPoint = inside(local->rootRect(shown->windows().at(0)), 150, 100);
    // Without a frame known to have arrived, the check for hidden colours could pass on an empty
    // recording.
    ASSERT_TRUE(frameWhere([&](const Image& f) { return at(f, shownPoint) == opaque(kShown); }, 5s));
    churnFrames(*shown, 8);
    expectNoFrameShows({opaque(kHidden), opaque(kNumbered)}, "after the classes changed");
}

// Each test runs once without a window manager and once with openbox. A manager may frame or move
// windows, so the tests ask rootRect for positions and do not rely on the requested geometry.
INSTANTIATE_TEST_SUITE_P(WindowManagers, X11ApplicationIdentityTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test
