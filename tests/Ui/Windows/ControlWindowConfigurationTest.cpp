/*
 * Checks how the coordinator places, registers and closes managed windows, on a loop whose time
 * the test moves by hand. A window is configured in stages: its frame is set while it is about to
 * appear, registration and activation follow on the next turn of the loop, and the preview becomes
 * visible after a delay. Later updates change the frame or level only where the inputs differ,
 * which keeps a view that reconfigures on registry changes from looping.
 */
#include <gtest/gtest.h>

#include "UiSupport/WindowPlacementFixture.h"

namespace qm::test {
namespace {

// The left screen's visible frame is (0, 25, 1440, 875): centred 520 wide, 140 above its bottom.
constexpr double kX = 460;
// From the frame above: x is (1440 - 520) / 2 = 460 and y is 25 + 140 = 165. The y value is the
// bottom edge and grows upwards.
constexpr double kY = 165;

TEST(ControlWindowConfiguration, TakesItsFrameBeforeItShowsThenRegistersActivatesAndShowsThePreviewLater) {
    WindowPlacementFixture f(ManagedWindowKind::simpleControl);
    f.window->setFrame({900, 500, 700, 400}, false);  // a saved frame counts for nothing
    // The inputs come before the window appears, so the right frame is there before the loop has
    // turned once and the saved one is not seen.
    f.coordinator->update(controlInputs(170));
    f.coordinator->windowWillAppear(f.window);
    EXPECT_EQ(f.window->frame(), (ScreenRect{kX, kY, 520, 170})) << "before the first turn";
    EXPECT_FALSE(f.registry->hasWindow(ManagedWindowKind::simpleControl));

    f.loop.runUntilIdle();
    EXPECT_TRUE(f.registry->hasWindow(ManagedWindowKind::simpleControl));
    EXPECT_EQ(f.registry->initialControlScreenID().get(), WindowPlacementFixture::kLeft);
    EXPECT_EQ(f.activator->activationCount(), 1);
    EXPECT_TRUE(f.window->isKey());
    EXPECT_EQ(f.window->title(), "Quillomere");
    EXPECT_TRUE(f.window->isMovableByBackground());
    EXPECT_EQ(f.window->minimumSize(), (Size{520, 170}));
    EXPECT_EQ(f.window->maximumSize(), (Size{520, 170}));

    // The preview waits 150 after the turn: still hidden at 149, visible one later.
    f.advance(149);
    EXPECT_FALSE(f.registry->isPreviewVisible().get());
    f.advance(1);
    EXPECT_TRUE(f.registry->isPreviewVisible().get());
}

TEST(ControlWindowConfiguration, HeightChangesKeepTheTopEdgeAndTheHorizontalCentre) {
    struct Step {
        double height;
        ScreenRect expected;
    };
    // The top edge stays at 165 + 170 = 335. At a height of 290 the bottom therefore moves down by
    // 120 to 45, and 45 + 290 is 335 again; going back to 170 restores the first frame exactly.
    const Step steps[] = {
        {290, {kX, kY - 120, 520, 290}},
        {170, {kX, kY, 520, 170}},
    };
    WindowPlacementFixture f(ManagedWindowKind::simpleControl);
    f.appear(controlInputs(170));
    for (const auto& step : steps) {
        f.update(controlInputs(step.height));
        EXPECT_EQ(f.window->frame(), step.expected) << step.height;
        EXPECT_FALSE(f.window->lastFrameAnimated()) << step.height;
    }
}

TEST(ControlWindowConfiguration, OpensTallWhenTheNoticeShowsAtLaunch) {
    WindowPlacementFixture f(ManagedWindowKind::simpleControl);
    f.appear(controlInputs(290));
    // A window that opens at 290 is placed by its bottom edge, at 165, whereas one that grows to
    // 290 keeps its top and ends at 45.
    EXPECT_EQ(f.window->frame(), (ScreenRect{kX, kY, 520, 290}));
}

TEST(ControlWindowConfiguration, AlwaysOnTopChangesTheLevelWithoutMovingTheWindow) {
    WindowPlacementFixture f(ManagedWindowKind::simpleControl);
    f.appear(controlInputs(170, true));
    EXPECT_EQ(f.window->level(), WindowLevel::floating);
    // Counts the calls rather than comparing frames, so setting the same frame again would be
    // noticed too.
    const int frames = f.window->setFrameCount();
    f.update(controlInputs(170, false));
    EXPECT_EQ(f.window->level(), WindowLevel::normal);
    f.update(controlInputs(170, true));
    EXPECT_EQ(f.window->level(), WindowLevel::floating);
    EXPECT_EQ(f.window->setFrameCount(), frames);
}

TEST(ControlWindowConfiguration, ACloseRequestHidesTheWindowUnlessTheProgramIsTerminating) {
    struct Case {
        ManagedWindowKind kind;
        bool isTerminating;
        bool closes;
        bool staysVisible;
    };
    const Case cases[] = {
        {ManagedWindowKind::simpleControl, false, false, false},
        {ManagedWindowKind::output, false, false, true},  // docked, still ordered in
        {ManagedWindowKind::simpleControl, true, true, false},
        {ManagedWindowKind::output, true, true, false},
    };
    for (const auto& c : cases) {
        WindowPlacementFixture f(c.kind);
        f.appear(c.kind == ManagedWindowKind::output ? outputInputs(Size{1920, 1080}, OutputWindowPresentation::centered)
                                                     : controlInputs(170));
        // Visible beforehand, so that a window found hidden later was hidden by the request.
        f.window->makeKeyAndOrderFront();
        f.isTerminating = c.isTerminating;
        // The result says whether the window may really close. When it may not, it stays
        // registered: the control window is hidden and the output window is docked instead.
        EXPECT_EQ(f.window->requestClose(), c.closes);
        f.loop.runUntilIdle();
        EXPECT_EQ(f.window->isVisible(), c.staysVisible);
        EXPECT_EQ(f.registry->hasWindow(c.kind), !c.closes);
        if (c.kind == ManagedWindowKind::output && !c.closes) {
            EXPECT_EQ(f.registry->outputPresentation().get(), OutputWindowPresentation::docked);
        }
    }
}

TEST(WindowConfigurationBridge, AViewReconfiguringOnEveryRegistryChangeGoesIdle) {
    // As a view that watches the registry would: every publication hands the bridge its inputs again.
    WindowPlacementFixture f(ManagedWindowKind::simpleControl);
    int publications = 0;
    double height = 170;
    // Declared after the fixture and the counters, so the subscriptions end before the things they
    // use are destroyed.
    SubscriptionBag watching;
    // Generic, because the two observables publish different types. It reads the height by
    // reference, so it repeats whatever height is current.
    auto again = [&](const auto&) {
        // Bounded, so a bridge that loops fails here instead of hanging the run.
        if (++publications < 100) f.coordinator->update(controlInputs(height));
    };
    watching.push_back(f.registry->windowNumbers().subscribe(again));
    watching.push_back(f.registry->visibleKinds().subscribe(again));
    f.appear(controlInputs(170));
    f.advance(200);
    EXPECT_LT(publications, 100);
    // The repeated inputs were equal to the first ones and caused no second configuration.
    EXPECT_EQ(f.coordinator->configurationCount(), 1);
    // Changed before the update, so that the watcher hands back the new height and not the old
    // one, which would count as another change.
    height = 290;
    f.update(controlInputs(height));
    EXPECT_EQ(f.coordinator->configurationCount(), 2);
    EXPECT_LT(publications, 100);
}

}  // namespace
}  // namespace qm::test
