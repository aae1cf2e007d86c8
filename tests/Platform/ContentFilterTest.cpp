/*
 * Checks which windows a ContentFilter lets through, for each of its three kinds and for the
 * settings laid over them. The fixture holds a small set of windows, and permitted() asks the
 * filter about each of them, so a test compares the whole outcome as a set of window numbers. Menu
 * bar, withheld windows and excluded identities are set after construction, and the tests change
 * them on a copy or a local filter before asking. Processes unknown to a filter go through the
 * overload of permits() that takes a window number, a layer and an application.
 */
#include "Platform/ContentFilter.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>
#include <vector>

namespace qm {
namespace {

// The filter meanings every capture service composites by.
class ContentFilterTest : public ::testing::Test {
protected:
    // The bundle identifier stays empty, so applications of the fixture differ by process and
    // name.
    static CaptureApplicationRef app(std::int32_t pid, std::string name) {
        return std::make_shared<const CaptureApplication>(CaptureApplication{pid, "", std::move(name)});
    }
    // Layer 0 stands for an ordinary window; the fixture's panel and dock use 20, which makes them
    // depend on the menu bar setting.
    static CaptureWindowRef window(std::uint32_t id, CaptureApplicationRef owner, int layer = 0) {
        CaptureWindow w;
        w.windowID = id;
        w.windowLayer = layer;
        w.isOnScreen = true;
        w.owningApplication = std::move(owner);
        return std::make_shared<const CaptureWindow>(std::move(w));
    }

    const CaptureDisplayRef display = std::make_shared<const CaptureDisplay>(CaptureDisplay{1, {0, 0, 100, 100}, 100, 100});
    // Members are initialised in the order of their declaration: applications first, then the
    // windows that hold them, then the list of all windows. Moving one up would copy a pointer
    // that is not yet constructed.
    const CaptureApplicationRef a = app(1, "A"), b = app(2, "B"), shell = app(3, "Shell");
    // Another object for A's process: filters recognise applications by process, not by object.
    const CaptureApplicationRef aAgain = app(1, "A");
    const CaptureWindowRef a1 = window(11, a), a2 = window(12, a), b1 = window(21, b), orphan = window(40, nullptr);
    // Two windows on layer 20 with different owners: the dock belongs to B, which also has an
    // ordinary window, and the panel to Shell, which has nothing else. That separates rules by
    // layer from rules by owner.
    const CaptureWindowRef panel = window(30, shell, 20), dock = window(22, b, 20);
    const std::vector<CaptureWindowRef> all{a1, a2, b1, orphan, panel, dock};

    std::set<std::uint32_t> permitted(const ContentFilter& filter) const {
        std::set<std::uint32_t> ids;
        for (const auto& w : all)
            if (filter.permits(*w)) ids.insert(w->windowID);
        return ids;
    }
};

TEST_F(ContentFilterTest, EachKindLetsThroughExactlyItsWindows) {
    struct Case {
        std::string name;
        ContentFilter filter;
        bool includeMenuBar;
        std::set<std::uint32_t> expected;
    };
    // Without the menu bar, excluding window 11 also drops 30 and 22 for their layer and leaves
    // 12, 21 and 40. Listing an application weighs more than the layer: including Shell shows its
    // panel 30 with the menu bar off. The row with aAgain removes 11 although the window holds
    // another object for process 1, and 12 returns as an exception.
    const std::vector<Case> cases = {
        {"display excluding windows: all but those", ContentFilter::excludingWindows(display, {a1}), true,
         {12, 21, 40, 30, 22}},
        {"display excluding windows, no menu bar: no panels or docks", ContentFilter::excludingWindows(display, {a1}),
         false, {12, 21, 40}},
        {"display excluding no windows", ContentFilter::excludingWindows(display, {}), true, {11, 12, 21, 40, 30, 22}},
        {"a listed panel stays out even with the menu bar", ContentFilter::excludingWindows(display, {panel}), true,
         {11, 12, 21, 40, 22}},
        {"excluding applications: their windows out, the excepted one shown",
         ContentFilter::excludingApplications(display, {aAgain}, {a2}), true, {12, 21, 40, 30, 22}},
        {"excluding applications also removes their panels",
         ContentFilter::excludingApplications(display, {b}, {}), true, {11, 12, 40, 30}},
        {"excluding applications, no menu bar", ContentFilter::excludingApplications(display, {a}, {a2}), false,
         {12, 21, 40}},
        {"including applications: only theirs plus the excepted windows",
         ContentFilter::includingApplications(display, {a}, {b1}), false, {11, 12, 21}},
        {"including applications with the menu bar adds unlisted panels and docks",
         ContentFilter::includingApplications(display, {a}, {b1}), true, {11, 12, 21, 30, 22}},
        {"including an application shows its panels without the menu bar",
         ContentFilter::includingApplications(display, {shell}, {}), false, {30}},
        {"including only a window without an owner", ContentFilter::includingApplications(display, {}, {orphan}),
         false, {40}},
        {"including nothing shows nothing", ContentFilter::includingApplications(display, {}, {}), false, {}},
    };
    // Taken by value because the table is const and the menu bar setting changes the filter.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.filter.setIncludeMenuBar(c.includeMenuBar);
        EXPECT_EQ(permitted(c.filter), c.expected);
    }
}

TEST_F(ContentFilterTest, WithheldWindowsStayOutWhateverTheListsSay) {
    // Windows 11 and 40 would pass in all three filters: not excluded in the first, excepted in
    // the second, and in the third let in by application A and the window list. Their absence
    // afterwards comes from withholding alone.
    std::vector<ContentFilter> filters = {ContentFilter::excludingWindows(display, {}),
                                          ContentFilter::excludingApplications(display, {b}, {a1, orphan}),
                                          ContentFilter::includingApplications(display, {a}, {orphan, b1})};
    for (ContentFilter& filter : filters) {
        SCOPED_TRACE(int(filter.kind()));
        filter.setIncludeMenuBar(true);
        filter.setWithheldWindows({a1, orphan});
        const auto shown = permitted(filter);
        EXPECT_FALSE(shown.contains(11));
        EXPECT_FALSE(shown.contains(40));
        // A's other window remains, so withholding works by window and does not spread to the
        // owner.
        EXPECT_TRUE(shown.contains(12));
    }
}

TEST_F(ContentFilterTest, AnotherWindowListKeepsKindApplicationsMenuBarAndWithheldWindows) {
    struct Case {
        ContentFilter original;
        std::vector<CaptureWindowRef> windows;
        std::set<std::uint32_t> expected;
    };
    // Each original lists a2 and withholds a1 and b1; the new list replaces a2 by the orphan.
    const std::vector<Case> cases = {
        {ContentFilter::excludingWindows(display, {a2}), {orphan}, {12, 30, 22}},
        {ContentFilter::excludingApplications(display, {a}, {a2}), {orphan}, {40, 30, 22}},
        {ContentFilter::includingApplications(display, {b}, {a2}), {orphan}, {40, 22, 30}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(int(c.original.kind()));
        c.original.setIncludeMenuBar(true);
        c.original.setWithheldWindows({a1, b1});
        const ContentFilter derived = c.original.withWindows(c.windows);
        EXPECT_EQ(derived.kind(), c.original.kind());
        // The elements are shared pointers, so equality means that the derived filter holds the
        // same application objects, not merely similar ones.
        EXPECT_EQ(derived.applications(), c.original.applications());
        EXPECT_EQ(derived.windows(), c.windows);
        EXPECT_TRUE(derived.includeMenuBar());
        EXPECT_EQ(derived.withheldWindows(), c.original.withheldWindows());
        EXPECT_EQ(permitted(derived), c.expected);
    }
}

// A process that a filter excluding applications does not list (one started after the filter was
// made) is excluded when it is of a listed application; a filter including applications shows it
// only once it lists it.
TEST_F(ContentFilterTest, AnUnlistedProcessOfAnExcludedApplicationIsExcluded) {
    const auto made = [](std::int32_t pid, std::string bundle, std::string name) {
        return std::make_shared<const CaptureApplication>(CaptureApplication{pid, std::move(bundle), std::move(name)});
    };
    const auto editor = made(1, "org.example.Editor", "Editor");
    const auto notes = made(2, "", "Notes");
    struct Case {
        const char* name;
        CaptureApplicationRef newcomer;
        bool excluded;
    };
    // Process 7 is in neither filter, so identity alone decides. A bundle identifier is compared
    // without surrounding white space but with its case; the name counts where the listed
    // application has no bundle identifier, and then case and surrounding white space are ignored.
    // Hence " NOTES " matches "Notes", but "Editor" under another bundle identifier does not match
    // the listed Editor.
    const std::vector<Case> cases = {
        {"the same bundle identifier", made(7, "org.example.Editor", "Editor"), true},
        {"the same bundle identifier under white space, another name", made(7, " org.example.Editor\n", "Ed"), true},
        {"a bundle identifier differing in case", made(7, "org.example.editor", "Editor"), false},
        {"the same name where the listed application has no bundle identifier", made(7, "", " NOTES "), true},
        {"the same name under another bundle identifier", made(7, "org.example.Other", "Editor"), false},
        {"another application", made(7, "org.example.Mail", "Mail"), false},
        {"a nameless application", made(7, "", ""), false},
    };
    const ContentFilter excluding = ContentFilter::excludingApplications(display, {editor, notes}, {});
    const ContentFilter including = ContentFilter::includingApplications(display, {editor, notes}, {});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(excluding.permits(70, 0, k.newcomer.get()), !k.excluded);
        EXPECT_FALSE(including.permits(70, 0, k.newcomer.get()));
    }
    // Applications named by identity alone: a process of one is excluded, by bundle identifier or,
    // without one, by name.
    ContentFilter byIdentity = ContentFilter::excludingApplications(display, {}, {});
    // The application lists are empty here, so each refusal below comes from these identities. The
    // entry without a bundle identifier matches by name, and "Mail" inside a bundle identifier
    // does not count as that name.
    byIdentity.setExcludedIdentities({{"org.example.Viewer", "Viewer"}, {std::nullopt, "Mail"}});
    EXPECT_FALSE(byIdentity.permits(70, 0, made(7, "org.example.Viewer", "Other").get()));
    EXPECT_FALSE(byIdentity.permits(70, 0, made(7, "", "mail").get()));
    EXPECT_TRUE(byIdentity.permits(70, 0, made(7, "org.example.Mail", "Editor").get()));
    EXPECT_TRUE(byIdentity.withWindows({}).excludedIdentities().size() == 2);
    // An excepted window comes in whoever holds it.
    EXPECT_TRUE(ContentFilter::excludingApplications(display, {editor}, {window(70, editor)})
                    .permits(70, 0, made(7, "org.example.Editor", "Editor").get()));
}

TEST_F(ContentFilterTest, MenuBarIsOffUntilSet) {
    // One filter is asked before and after the change, so the setting has to be read at each
    // question and not fixed at construction.
    ContentFilter filter = ContentFilter::excludingWindows(display, {});
    EXPECT_FALSE(filter.includeMenuBar());
    EXPECT_FALSE(filter.permits(*panel));
    filter.setIncludeMenuBar(true);
    EXPECT_TRUE(filter.includeMenuBar());
    EXPECT_TRUE(filter.permits(*panel));
}

}  // namespace
}  // namespace qm
