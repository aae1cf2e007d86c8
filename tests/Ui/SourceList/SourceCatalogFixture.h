/*
 * Sets up a whole application core on a described desktop, so that source list tests work through
 * the real view models. The constructor describes the platform, composes the core, starts the
 * model and pumps it, which leaves the list filled before a test body begins. The accessors then
 * read the list as the current search leaves it and hand out copies, which a test can keep while
 * later clicks publish new lists.
 */
#pragma once

// A small desktop for the source list: an application with one window, one with three, and two
// applications that share one identifier (the same bundle identifier under two names).

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Support/CoreFixture.h"

namespace qm::test {

class SourceCatalogFixture {
  public:
    // The tens digit of a window number repeats the hundreds digit of its owner's process: window
    // 22 belongs to process 200.
    static constexpr std::uint32_t kDisplay = 1;
    static constexpr std::int32_t kClockPID = 100;
    static constexpr std::int32_t kEditorPID = 200;
    static constexpr std::int32_t kConsolePID = 300;
    static constexpr std::int32_t kConsoleBetaPID = 400;
    static constexpr std::uint32_t kClock = 11;
    static constexpr std::uint32_t kBudget = 21;  // active
    static constexpr std::uint32_t kNotes = 22;
    static constexpr std::uint32_t kDraft = 23;  // off screen
    static constexpr std::uint32_t kShell = 31;
    static constexpr std::uint32_t kLogs = 41;

    static AppIdentity clock() { return AppIdentity{"org.example.Clock", "Clock"}; }
    static AppIdentity editor() { return AppIdentity{"org.example.Editor", "Editor"}; }
    static AppIdentity console() { return AppIdentity{"org.example.Console", "Console"}; }
    // Differs from console() in the name alone, so a lookup or rule that compared identifiers only
    // would mix the two up.
    static AppIdentity consoleBeta() { return AppIdentity{"org.example.Console", "Console Beta"}; }

    // Composed, started and discovered, with the permission as given.
    explicit SourceCatalogFixture(bool permissionGranted = true) {
        // Set before the model starts, so that the first discovery already runs with this
        // permission.
        core.permissionProbe->setGranted(permissionGranted);
        // The order of these calls is not the order of the rows: Draft, Notes, Budget go in, while
        // the tests expect Budget, Notes, Draft. Quillomere has no window here, and the expected
        // counts of four apps leave it out.
        core.platform.display(kDisplay, Rect{0, 0, 800, 600}, 1, "Studio")
            .app(kClockPID, "Clock", "org.example.Clock")
            .app(kEditorPID, "Editor", "org.example.Editor")
            .app(kConsolePID, "Console", "org.example.Console")
            .app(kConsoleBetaPID, "Console Beta", "org.example.Console")
            .app(CoreFixture::kSelfProcessID, "Quillomere", CoreFixture::kSelfBundleIdentifier)
            .window(kClock, kClockPID, Rect{10, 10, 100, 80}, "World Clock")
            .window(kDraft, kEditorPID, Rect{120, 10, 100, 80}, "Draft", false, false)
            .window(kNotes, kEditorPID, Rect{230, 10, 100, 80}, "Notes")
            .window(kBudget, kEditorPID, Rect{340, 10, 100, 80}, "Budget", true)
            .window(kShell, kConsolePID, Rect{10, 300, 100, 80}, "Shell")
            .window(kLogs, kConsoleBetaPID, Rect{120, 300, 100, 80}, "Logs");
        core.compose();
        model().start();
        core.pump();
    }

    MainViewModel& model() { return *core.mainViewModel; }
    AppListViewModel& list() { return model().appListViewModel(); }

    // The listed entry of an application (with the windows the search left).
    ShareableApp app(const AppIdentity& identity) {
        for (const auto& a : list().applications().get())
            if (a.identity == identity) return a;
        // A missing entry fails the test but lets it run on with an empty value, since the fatal
        // gtest macros cannot be used in a function that returns something.
        ADD_FAILURE() << "no entry for " << identity.applicationName;
        return {};
    }
    ShareableWindow window(const AppIdentity& identity, std::uint32_t number) {
        // The temporary from app() lives until the loop ends because the range is one of its data
        // members.
        for (const auto& w : app(identity).windows)
            if (w.id == number) return w;
        ADD_FAILURE() << "no window " << number;
        return {};
    }

    CoreFixture core;
};

}  // namespace qm::test
