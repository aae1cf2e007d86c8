/*
 * Checks how the registry keeps one window per kind and how registering, showing, hiding and
 * window events change the values it publishes. Fake windows and a fake activator write their
 * calls into one shared journal, which lets a test compare the order of calls across them, while
 * the fixture counts publications of three registry values. Registering, showing and hiding take
 * effect at once, but a close, a miniaturize or a number change is handled only when the loop
 * runs. That is why many tests read a value both before and after running the loop. The registry
 * does not own its windows, so a test must hold a pointer for as long as the window should count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Fake/FakeApplicationActivator.h"
#include "Platform/Fake/FakeManagedWindow.h"
#include "Runtime/ManualRunLoop.h"
#include "Services/WindowRegistry.h"

namespace qm {
namespace {

using Kinds = std::set<ManagedWindowKind>;
using Numbers = std::set<std::uint32_t>;

// The events for which a registered window is expected to carry exactly one observer each.
constexpr ManagedWindowEvent kAllEvents[] = {
    ManagedWindowEvent::willClose, ManagedWindowEvent::didMiniaturize, ManagedWindowEvent::didDeminiaturize,
    ManagedWindowEvent::didChangeWindowNumber};

class WindowRegistryTest : public ::testing::Test {
  protected:
    // Only these three values are counted; a change to another one, such as the preferred control
    // kind, does not show in `publications`.
    WindowRegistryTest() {
        subscriptions.push_back(
            registry->windowNumbers().subscribe([this](const Numbers&) { ++publications; }));
        subscriptions.push_back(registry->visibleKinds().subscribe([this](const Kinds&) { ++publications; }));
        subscriptions.push_back(registry->outputPresentation().subscribe(
            [this](const OutputWindowPresentation&) { ++publications; }));
        loop.runUntilIdle();
        publications = 0;  // the values current at subscription
    }
    // The name becomes the prefix of the window's journal entries, as in "control:orderOut".
    std::shared_ptr<FakeManagedWindow> makeWindow(std::uint32_t number, const std::string& name) {
        return std::make_shared<FakeManagedWindow>(number, name, journal);
    }
    // Runs the loop before reading, so publications still queued are included, then sets the count
    // back to zero for the next check.
    int publishedSinceLastCheck() {
        loop.runUntilIdle();
        return std::exchange(publications, 0);
    }
    // Checks each event separately, so a single observer left behind or added twice is noticed.
    // One means the window is registered, zero that the registry has let go of it.
    static void expectObservers(const FakeManagedWindow& window, std::size_t count) {
        for (auto event : kAllEvents) EXPECT_EQ(window.observerCount(event), count);
    }

    ManualRunLoop loop;
    // Declared before the activator, which is built with it; the registry in turn needs the loop
    // and the activator.
    FakeManagedWindow::Journal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<FakeApplicationActivator> activator = std::make_shared<FakeApplicationActivator>(journal);
    std::shared_ptr<WindowRegistry> registry = WindowRegistry::create(loop, activator);
    SubscriptionBag subscriptions;
    int publications = 0;
};

// The texts are spelled out instead of being built from one another, so a change to a kind's text
// or to its frame name fails here. The text must also convert back to the same kind.
TEST_F(WindowRegistryTest, KindsHaveTheirTextsAndFrameAutosaveNames) {
    struct Case {
        ManagedWindowKind kind;
        const char* text;
        const char* autosaveName;
    };
    const Case cases[] = {
        {ManagedWindowKind::simpleControl, "simpleControl", "Quillomere.simpleControl.frame"},
        {ManagedWindowKind::output, "output", "Quillomere.output.frame"},
        {ManagedWindowKind::preview, "preview", "Quillomere.preview.frame"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toString(c.kind), c.text);
        EXPECT_EQ(fromString<ManagedWindowKind>(c.text), c.kind);
        EXPECT_EQ(frameAutosaveName(c.kind), c.autosaveName);
    }
}

TEST_F(WindowRegistryTest, StartsDockedWithNothingRecorded) {
    EXPECT_TRUE(registry->windowNumbers().get().empty());
    EXPECT_TRUE(registry->visibleKinds().get().empty());
    EXPECT_EQ(registry->preferredControlKind().get(), ManagedWindowKind::simpleControl);
    EXPECT_EQ(registry->outputPresentation().get(), OutputWindowPresentation::docked);
    EXPECT_FALSE(registry->initialControlScreenID().get().has_value());
    EXPECT_FALSE(registry->outputScreenLockID().get().has_value());
    EXPECT_FALSE(registry->isPreviewVisible().get());
    // Asking about a kind that was never registered gives a plain false.
    for (auto kind : allCases<ManagedWindowKind>()) {
        EXPECT_FALSE(registry->hasWindow(kind));
        EXPECT_FALSE(registry->isShowing(kind));
    }
}

// Registering publishes window numbers and visible kinds but not the output presentation, hence 2
// and not 3. The second call gives 2 again because equal values are not filtered out.
TEST_F(WindowRegistryTest, RegisteringTheSameWindowTwiceKeepsOneRecordButPublishesAgain) {
    auto control = makeWindow(11, "control");
    registry->registerWindow(control, ManagedWindowKind::simpleControl);
    EXPECT_EQ(publishedSinceLastCheck(), 2);  // window numbers, visible kinds
    registry->registerWindow(control, ManagedWindowKind::simpleControl);
    EXPECT_EQ(publishedSinceLastCheck(), 2);  // unchanged values are published too

    // A second set of observers would have each event handled twice.
    expectObservers(*control, 1);
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{11});
    EXPECT_EQ(registry->visibleKinds().get(), Kinds{ManagedWindowKind::simpleControl});
    EXPECT_EQ(registry->window(ManagedWindowKind::simpleControl), control);
}

TEST_F(WindowRegistryTest, ASecondWindowUnderAKindEndsTheFirstOnesRegistrations) {
    auto first = makeWindow(21, "first");
    auto second = makeWindow(22, "second");
    registry->registerWindow(first, ManagedWindowKind::output);
    registry->registerWindow(second, ManagedWindowKind::output);
    expectObservers(*first, 0);
    expectObservers(*second, 1);
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{22});

    // The replaced window no longer has observers, so its close must not touch the record now held
    // by window 22.
    first->close();
    loop.runUntilIdle();
    EXPECT_TRUE(registry->hasWindow(ManagedWindowKind::output));
    EXPECT_EQ(registry->window(ManagedWindowKind::output), second);
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{22});
}

// The registry still reports 12 right after the close and drops it once the loop has run. The
// window under the other kind is unaffected, and the closed one loses its observers.
TEST_F(WindowRegistryTest, AClosedWindowLeavesOnALaterTurn) {
    auto control = makeWindow(11, "control");
    auto output = makeWindow(12, "output");
    registry->registerWindow(control, ManagedWindowKind::simpleControl);
    registry->registerWindow(output, ManagedWindowKind::output);
    EXPECT_EQ(registry->windowNumbers().get(), (Numbers{11, 12}));

    output->close();
    EXPECT_EQ(registry->windowNumbers().get(), (Numbers{11, 12}));
    loop.runUntilIdle();
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{11});
    EXPECT_EQ(registry->visibleKinds().get(), Kinds{ManagedWindowKind::simpleControl});
    EXPECT_FALSE(registry->hasWindow(ManagedWindowKind::output));
    EXPECT_TRUE(registry->hasWindow(ManagedWindowKind::simpleControl));
    expectObservers(*output, 0);
}

// The close is handled on a later turn; a window registered under the kind in between must survive it.
TEST_F(WindowRegistryTest, AWindowRegisteredWhileAnEarlierOneClosesIsKept) {
    auto closing = makeWindow(31, "closing");
    auto replacement = makeWindow(32, "replacement");
    registry->registerWindow(closing, ManagedWindowKind::output);
    // The close is still waiting to be handled when the replacement takes over the kind. Its
    // handler therefore has to check which window closed; removing whatever the kind holds by then
    // would drop window 32.
    closing->close();
    registry->registerWindow(replacement, ManagedWindowKind::output);
    loop.runUntilIdle();

    EXPECT_TRUE(registry->hasWindow(ManagedWindowKind::output));
    EXPECT_EQ(registry->window(ManagedWindowKind::output), replacement);
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{32});
    EXPECT_EQ(registry->visibleKinds().get(), Kinds{ManagedWindowKind::output});
    // The late close must not take the replacement's observers either, or its own close below
    // would go unnoticed.
    expectObservers(*replacement, 1);

    // The replacement's own close still unregisters it.
    replacement->close();
    loop.runUntilIdle();
    EXPECT_FALSE(registry->hasWindow(ManagedWindowKind::output));
    EXPECT_TRUE(registry->windowNumbers().get().empty());
}

// The record stays under its kind and only the number changes: {7, 8} becomes {8, 17} once the
// event is handled, and 7 does not linger.
TEST_F(WindowRegistryTest, AWindowRecreatedUnderANewNumberIsCountedByItsNewNumber) {
    auto control = makeWindow(7, "control");
    auto output = makeWindow(8, "output");
    registry->registerWindow(control, ManagedWindowKind::simpleControl);
    registry->registerWindow(output, ManagedWindowKind::output);
    loop.runUntilIdle();
    control->changeWindowNumber(17);
    EXPECT_EQ(registry->windowNumbers().get(), (Numbers{7, 8}));  // on a later turn
    loop.runUntilIdle();
    EXPECT_EQ(registry->windowNumbers().get(), (Numbers{8, 17}));
}

TEST_F(WindowRegistryTest, AWindowThatIsGoneCountsAsNoWindow) {
    auto output = makeWindow(12, "output");
    registry->registerWindow(output, ManagedWindowKind::output);
    // This was the last owner, so the window is destroyed without a close. Lookups notice at once,
    // but the published numbers are worked out only on a refresh, so 12 stays until the
    // registration below causes one.
    output.reset();
    EXPECT_FALSE(registry->hasWindow(ManagedWindowKind::output));
    EXPECT_EQ(registry->window(ManagedWindowKind::output), nullptr);

    EXPECT_EQ(registry->windowNumbers().get(), Numbers{12});  // until the next refresh
    auto control = makeWindow(11, "control");
    registry->registerWindow(control, ManagedWindowKind::simpleControl);
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{11});
    EXPECT_EQ(registry->visibleKinds().get(), Kinds{ManagedWindowKind::simpleControl});
}

// Covers both ways a kind can lack a live window. The preview kind is never registered in either
// setup.
TEST_F(WindowRegistryTest, ShowingOrHidingAKindWithoutALiveWindowDoesNothing) {
    struct Case {
        const char* name;
        bool registerThenDrop;
    };
    const Case setups[] = {{"never registered", false}, {"registered, then gone", true}};
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.name);
        if (setup.registerThenDrop) {
            // The window is a temporary that no one else owns, so it is gone by the end of the
            // statement and leaves a record without a window.
            registry->registerWindow(makeWindow(1, "control"), ManagedWindowKind::simpleControl);
            registry->registerWindow(makeWindow(2, "output"), ManagedWindowKind::output);
        }
        // Called for its effect only: it drains the publications caused by registering and resets
        // the count.
        publishedSinceLastCheck();
        journal->clear();
        for (auto kind :
             {ManagedWindowKind::simpleControl, ManagedWindowKind::output, ManagedWindowKind::preview}) {
            // Activation is requested, yet the journal must stay empty, so the application is not
            // activated when there is no window to show.
            registry->show(kind, true);
            registry->hide(kind);
        }
        EXPECT_EQ(publishedSinceLastCheck(), 0);
        EXPECT_TRUE(journal->empty());
        // With a live output window, show would have changed this to centered.
        EXPECT_EQ(registry->outputPresentation().get(), OutputWindowPresentation::docked);
    }
}

// The order of calls is fixed: a miniaturized window is brought back first, the application is
// activated next if asked, and only then is the window ordered front. Steps that do not apply are
// left out, so the plain case has just the last two calls.
TEST_F(WindowRegistryTest, ShowDeminiaturizesActivatesThenOrdersFront) {
    struct Case {
        const char* name;
        bool miniaturized;
        bool activate;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"plain", false, false, {"control:makeKeyAndOrderFront", "control:orderFrontRegardless"}},
        {"activating",
         false,
         true,
         {"application:activate", "control:makeKeyAndOrderFront", "control:orderFrontRegardless"}},
        {"miniaturized and activating",
         true,
         true,
         {"control:deminiaturize", "application:activate", "control:makeKeyAndOrderFront",
          "control:orderFrontRegardless"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = makeWindow(11, "control");
        registry->registerWindow(control, ManagedWindowKind::simpleControl);
        // The loop runs after this so that the registry has already dropped the window from the
        // visible kinds; otherwise the check after show would pass without show doing anything.
        if (c.miniaturized) control->miniaturize();
        loop.runUntilIdle();
        journal->clear();

        registry->show(ManagedWindowKind::simpleControl, c.activate);
        EXPECT_EQ(*journal, c.calls);
        EXPECT_TRUE(control->isKey());
        EXPECT_FALSE(control->isMiniaturized());
        // At once, without waiting for the deminiaturize notification.
        EXPECT_TRUE(registry->visibleKinds().get().contains(ManagedWindowKind::simpleControl));
        EXPECT_TRUE(registry->isShowing(ManagedWindowKind::simpleControl));
        // Showing the control window leaves the output window's presentation alone.
        EXPECT_EQ(registry->outputPresentation().get(), OutputWindowPresentation::docked);
    }
}

// The published kinds still hold the window right after the call and lose it when the event is
// handled. The number stays, since the window still exists.
TEST_F(WindowRegistryTest, AMiniaturizedWindowLeavesTheVisibleKindsOnTheNextTurn) {
    auto control = makeWindow(11, "control");
    registry->registerWindow(control, ManagedWindowKind::simpleControl);
    control->miniaturize();
    EXPECT_EQ(registry->visibleKinds().get(), Kinds{ManagedWindowKind::simpleControl});
    loop.runUntilIdle();
    EXPECT_TRUE(registry->visibleKinds().get().empty());
    EXPECT_FALSE(registry->isShowing(ManagedWindowKind::simpleControl));
    // Still recorded, and still the program's own.
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{11});
}

// Hiding needs no turn of the loop: the kinds are already empty when hide returns. The window
// stays recorded, so its number is kept.
TEST_F(WindowRegistryTest, HidingTheControlWindowOrdersItOut) {
    auto control = makeWindow(11, "control");
    registry->registerWindow(control, ManagedWindowKind::simpleControl);
    journal->clear();
    registry->hide(ManagedWindowKind::simpleControl);
    EXPECT_EQ(*journal, std::vector<std::string>{"control:orderOut"});
    EXPECT_TRUE(registry->visibleKinds().get().empty());
    EXPECT_FALSE(registry->isShowing(ManagedWindowKind::simpleControl));
    EXPECT_EQ(registry->windowNumbers().get(), Numbers{11});
}

// For the output window, hiding changes only the presentation. It is not ordered out and stays
// among the visible kinds, so code that wants to know whether it is showing must ask isShowing and
// not look at visibleKinds.
TEST_F(WindowRegistryTest, HidingTheOutputWindowDocksItWithoutOrderingItOut) {
    auto output = makeWindow(12, "output");
    registry->registerWindow(output, ManagedWindowKind::output);
    registry->show(ManagedWindowKind::output, false);
    EXPECT_EQ(registry->outputPresentation().get(), OutputWindowPresentation::centered);
    EXPECT_TRUE(registry->isShowing(ManagedWindowKind::output));
    journal->clear();

    registry->hide(ManagedWindowKind::output);
    EXPECT_TRUE(journal->empty());
    EXPECT_EQ(registry->outputPresentation().get(), OutputWindowPresentation::docked);
    EXPECT_EQ(registry->visibleKinds().get(), Kinds{ManagedWindowKind::output});
    EXPECT_FALSE(registry->isShowing(ManagedWindowKind::output));
}

// Each row after the first breaks one of the three conditions, so each condition is shown to
// matter by itself.
TEST_F(WindowRegistryTest, TheOutputWindowShowsOnlyWhenCentredVisibleAndNotMiniaturized) {
    struct Case {
        const char* name;
        bool visible;
        bool miniaturized;
        bool centred;
        bool showing;
    };
    const Case cases[] = {
        {"centred", true, false, true, true},
        {"docked", true, false, false, false},
        {"ordered out", false, false, true, false},
        {"miniaturized", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = makeWindow(12, "output");
        registry->registerWindow(output, ManagedWindowKind::output);
        // The presentation belongs to the registry and carries over from the previous row, so the
        // docked row has to hide explicitly after the centred one.
        c.centred ? registry->show(ManagedWindowKind::output, false)
                  : registry->hide(ManagedWindowKind::output);
        // Set after show, which orders the window front and would otherwise override the state
        // this row asks for.
        output->setVisible(c.visible);
        if (c.miniaturized) output->miniaturize();
        loop.runUntilIdle();
        EXPECT_EQ(registry->isShowing(ManagedWindowKind::output), c.showing);
    }
}

}  // namespace
}  // namespace qm
