/*
 * Checks the place and size the Output window ends up with, by driving a window, screens, a mouse
 * and time through a fixture and comparing exact frames. The usual path is a start frame, then
 * appear for the first configuration, update for later ones, and advance to let delayed work come
 * due. Frames have their origin at the lower left with y growing upwards, so a docked window
 * hanging below a display whose lower edge is 0 has a negative y. Fitted sizes come from 92
 * percent of the visible frame, rounded down to whole points.
 */
#include <gtest/gtest.h>

#include "UiSupport/WindowPlacementFixture.h"

namespace qm::test {
namespace {

using P = OutputWindowPresentation;

struct PlacementCase {
    const char* name;
    // With no value or a zero side there is nothing to fit to, so the window keeps its start size
    // and is only placed.
    std::optional<Size> aspect;
    P presentation;
    // When empty, the screen under the start frame is used. When set, it wins over that: a window
    // starting at x 100 on the left screen still goes to the right one.
    std::optional<std::uint32_t> initialControlScreen;
    ScreenRect start;
    // For 1920 by 1080 on the left screen the scale is the smaller of 1324.8 / 1920 = 0.69 and 805
    // / 1080 = 0.745, giving 1324.8 by 745.2, cut to 1324 by 745. The centred origin is (1440 -
    // 1324) / 2 = 58 and 25 + (875 - 745) / 2 = 90. Sizes are whole, but origins may be fractions
    // such as 162.5.
    ScreenRect expected;
};

class OutputWindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(OutputWindowPlacementTest, FitsDocksAndCentresOnItsScreen) {
    const auto& c = GetParam();
    WindowPlacementFixture f(ManagedWindowKind::output);
    // The start frame and the control screen must be in place before appear, because the first
    // configuration picks the screen from them.
    f.window->setFrame(c.start, false);
    f.registry->initialControlScreenID() = c.initialControlScreen;
    f.appear(outputInputs(c.aspect, c.presentation));
    EXPECT_EQ(f.window->frame(), c.expected);
    if (c.aspect && c.aspect->width > 0 && c.aspect->height > 0) {
        // The ratio kept is the canvas's own 1920 by 1080, not the rounded 1324 by 745, which is
        // slightly off 16:9.
        EXPECT_EQ(f.window->contentAspectRatio(), c.aspect);
    }
}

// The left screen's visible frame is 1440 by 875 from y 25; the inset area is 1324.8 by 805.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputWindowPlacementTest,
    ::testing::Values(
        PlacementCase{"canvas1920x1080centredOn1440x875", Size{1920, 1080}, P::centered, std::nullopt,
                      {100, 100, 1280, 780}, {58, 90, 1324, 745}},
        PlacementCase{"noCanvasKeepsItsSizeAndIsOnlyPlaced", std::nullopt, P::centered, std::nullopt,
                      {100, 100, 800, 600}, {320, 162.5, 800, 600}},
        PlacementCase{"aZeroSideIsNoCanvas", Size{0, 1080}, P::centered, std::nullopt, {100, 100, 800, 600},
                      {320, 162.5, 800, 600}},
        // Beyond the left screen's corner it would lie 25 points into the right screen.
        PlacementCase{"dockedBeyondEveryDisplayWhenAnotherShowsTheCorner", Size{1920, 1080}, P::docked,
                      std::nullopt, {100, 100, 1280, 780}, {3360, -745, 1324, 745}},
        // Narrower than the 920 by 580 content minimum: the fit wins so the aspect holds.
        PlacementCase{"aNarrowDynamicFrameKeepsItsAspect", Size{400, 1000}, P::centered, std::nullopt,
                      {100, 100, 1280, 780}, {559, 60, 322, 805}},
        PlacementCase{"theControlWindowsFirstScreenWins", Size{1920, 1080}, P::centered,
                      WindowPlacementFixture::kRight, {100, 100, 1280, 780}, {1517, 43.5, 1766, 993}},
        PlacementCase{"dockedOnTheControlWindowsScreen", Size{1920, 1080}, P::docked, WindowPlacementFixture::kRight,
                      {100, 100, 1280, 780}, {3360, -993, 1766, 993}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputWindowPlacement, TheFirstConfigurationLocksTheScreenInBothPlaces) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({1500, 100, 1280, 780}, false);  // mostly on the right screen
    f.appear(outputInputs(Size{1920, 1080}, P::docked));
    // Docked, the window starts at x 3360, past the right screen's edge, so its frame no longer
    // tells which screen it belongs to. The lock has to remember it, in the coordinator and in the
    // registry.
    EXPECT_EQ(f.coordinator->lockedOutputScreenID(), WindowPlacementFixture::kRight);
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kRight);
    EXPECT_TRUE(f.registry->hasWindow(ManagedWindowKind::output));
}

TEST(OutputWindowPlacement, ADockedWindowMovedAwayIsParkedAgainAtTheNextConfiguration) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::docked));
    f.window->moveBySystem(500, 500);
    // Equal inputs configure nothing, so the explicit token makes this a new configuration. No
    // time is advanced, so the parking comes from the update itself and not from the delayed
    // repark.
    f.update(outputInputs(Size{1920, 1080}, P::docked, 1));
    EXPECT_EQ(f.window->frame(), (ScreenRect{3360, -745, 1324, 745}));
}

TEST(OutputWindowPlacement, ACentredWindowKeepsAManualPlaceUntilANewTokenRecentresIt) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::centered, 1));
    f.window->moveBySystem(10, 40);  // within its screen, size unchanged
    const int frames = f.window->setFrameCount();
    f.update(outputInputs(Size{1920, 1080}, P::centered, 1));
    EXPECT_EQ(f.window->setFrameCount(), frames) << "the same inputs configure nothing";
    // The width still limits the fit: 1324.8 * 1081 / 1920 is about 745.9, which is cut to 745 as
    // before. The configuration therefore runs but finds the size already right, and leaves the
    // manual origin alone.
    f.update(outputInputs(Size{1920, 1081}, P::centered, 1));  // another input, same fitted size
    EXPECT_EQ(f.window->frame(), (ScreenRect{10, 40, 1324, 745})) << "the origin alone does not count";
    f.update(outputInputs(Size{1920, 1081}, P::centered, 2));
    EXPECT_EQ(f.window->frame().x, 58);
}

TEST(OutputWindowPlacement, SwitchingBetweenDockedAndCentredAlwaysMovesTheWindow) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::docked));
    // The token stays the same, so the change of presentation alone has to move the window.
    f.update(outputInputs(Size{1920, 1080}, P::centered));
    EXPECT_EQ(f.window->frame(), (ScreenRect{58, 90, 1324, 745}));
    f.update(outputInputs(Size{1920, 1080}, P::docked));
    EXPECT_EQ(f.window->frame(), (ScreenRect{3360, -745, 1324, 745}));
}

TEST(OutputWindowPlacement, ADragToAnotherScreenRefitsThereOnceTheButtonIsReleased) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::centered, 1));
    f.advance(10);  // the programmatic-change flag clears on a later turn

    // The button goes down before the move so that the move counts as the user's drag, which is
    // followed until the release.
    f.mouse->pressLeftButton();
    f.window->dragTo(2000, 100);
    EXPECT_TRUE(f.coordinator->isTrackingManualOutputMove());
    // One mouse monitor waits for the release while the drag is tracked; it must be gone
    // afterwards, as the count of 0 below checks.
    EXPECT_EQ(f.mouse->monitorCount(), 1u);
    const int frames = f.window->setFrameCount();
    f.advance(200);
    EXPECT_EQ(f.window->setFrameCount(), frames) << "no frame while the button stays down";

    f.mouse->releaseLeftButton();
    EXPECT_EQ(f.mouse->monitorCount(), 0u);
    // The refit is due 50 ms after the release: at 49 nothing has moved yet, and one more
    // millisecond brings it.
    f.advance(49);
    EXPECT_EQ(f.window->setFrameCount(), frames);
    f.advance(1);
    // The right screen spans x 1440 to 3360 and is 1080 high, so the fit is 1766 by 993, at 1440 +
    // (1920 - 1766) / 2 = 1517 and (1080 - 993) / 2 = 43.5.
    EXPECT_EQ(f.window->frame(), (ScreenRect{1517, 43.5, 1766, 993}));
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kRight);
    EXPECT_TRUE(f.coordinator->hasManualOutputScreenOverride());

    f.update(outputInputs(Size{1920, 1080}, P::centered, 2));
    EXPECT_EQ(f.window->frame(), (ScreenRect{1517, 43.5, 1766, 993})) << "later configurations keep its screen";
}

TEST(OutputWindowPlacement, ItsOwnFrameChangesAreNeverTakenForTheUsersMoves) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({1500, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::centered, 1));
    f.advance(10);
    // Even while the current event looks like a drag, a configuration's moves are its own.
    f.mouse->setInLeftDrag(true);
    // The first configuration locked the right screen. Changing the lock here makes the next one
    // carry the window across screens, the same kind of move a real drag makes, so a mix-up would
    // set the manual override.
    f.registry->outputScreenLockID() = WindowPlacementFixture::kLeft;
    f.update(outputInputs(Size{1920, 1080}, P::centered, 2));
    EXPECT_EQ(f.window->frame(), (ScreenRect{58, 90, 1324, 745}));
    EXPECT_FALSE(f.coordinator->hasManualOutputScreenOverride());
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kLeft);
}

TEST(OutputWindowPlacement, AGoneLockedDisplayFallsBackAndIsUsedAgainOnceItReturns) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.registry->initialControlScreenID() = WindowPlacementFixture::kLeft;
    // The lock outranks both the control window's screen and the start frame, which point to the
    // left screen here.
    f.registry->outputScreenLockID() = WindowPlacementFixture::kRight;
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::centered, 1));
    EXPECT_EQ(f.window->frame().x, 1517);

    f.screens->setScreens({WindowPlacementFixture::left()});
    f.update(outputInputs(Size{1920, 1080}, P::centered, 2));
    EXPECT_EQ(f.window->frame(), (ScreenRect{58, 90, 1324, 745}));
    EXPECT_EQ(f.coordinator->lockedOutputScreenID(), WindowPlacementFixture::kLeft);
    // Only the coordinator's lock follows the fallback. The registry keeps the wanted display,
    // which is how the window finds its way back when that display returns.
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kRight);

    f.screens->setScreens({WindowPlacementFixture::left(), WindowPlacementFixture::right()});
    f.update(outputInputs(Size{1920, 1080}, P::centered, 3));
    EXPECT_EQ(f.window->frame().x, 1517);
}

// Another client (a window manager, a tool) moves or resizes the Output window: the docked window is
// parked and fitted again without waiting for a configuration, the centred one fitted again; a
// client that keeps undoing it is given up on after a few tries.
TEST(OutputWindowPlacement, AWindowMovedOrResizedByAnotherClientIsParkedAndFittedAgainAtOnce) {
    const ScreenRect docked{3360, -745, 1324, 745};
    struct Case {
        const char* name;
        P presentation;
        ScreenRect change;
        ScreenRect expected;
    };
    // A docked window gets both origin and size back. A centred one gets its size back but may
    // keep a new origin within its screen, since that counts as the user's choice.
    const Case cases[] = {
        {"docked, moved on screen", P::docked, {100, 100, 1324, 745}, docked},
        {"docked, resized", P::docked, {3360, -745, 800, 600}, docked},
        {"docked, moved and resized", P::docked, {100, 100, 800, 600}, docked},
        {"centred, resized", P::centered, {58, 90, 800, 600}, {58, 90, 1324, 745}},
        {"centred, moved within its screen: the user's place", P::centered, {10, 40, 1324, 745}, {10, 40, 1324, 745}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPlacementFixture f(ManagedWindowKind::output);
        f.window->setFrame({100, 100, 1280, 780}, false);
        f.appear(outputInputs(Size{1920, 1080}, c.presentation, 1));
        // Lets the programmatic-change flag clear first; otherwise the change below could pass for
        // the coordinator's own.
        f.advance(10);
        EXPECT_EQ(f.window->minimumSize(), (Size{1324, 745})) << "not resizable";
        EXPECT_EQ(f.window->maximumSize(), (Size{1324, 745}));
        f.window->setFrame(c.change, false);
        f.advance(WindowConfigurationCoordinator::kReparkDelay.count());
        EXPECT_EQ(f.window->frame(), c.expected);
    }

    WindowPlacementFixture f(ManagedWindowKind::output);
    f.appear(outputInputs(Size{1920, 1080}, P::docked, 1));
    f.advance(10);
    // Reports of moves that leave it parked (a window system's echoes of its own) use up no tries.
    for (int round = 0; round < 5; ++round) {
        // One point off and straight back, with no time between, so the window is parked again by
        // the time the delayed check runs.
        f.window->moveBySystem(docked.x, docked.y + 1);
        f.window->moveBySystem(docked.x, docked.y);
        f.advance(100);
    }
    f.window->moveBySystem(100, 100);
    f.advance(100);
    EXPECT_EQ(f.window->frame(), docked) << "still parked again after many reports";

    // A fresh fixture, so the tries counted here start from zero.
    WindowPlacementFixture g(ManagedWindowKind::output);
    g.appear(outputInputs(Size{1920, 1080}, P::docked, 1));
    g.advance(10);
    const int frames = g.window->setFrameCount();
    for (int round = 0; round < 10; ++round) {
        g.window->setFrame({100, 100, 800, 600}, false);  // undone by someone else every time
        g.advance(100);
    }
    // The count includes the test's own ten setFrame calls; the rest are the coordinator's
    // attempts, which stop at the limit although the window is still misplaced.
    EXPECT_EQ(g.window->setFrameCount() - frames, 10 + WindowConfigurationCoordinator::kMaxReparks);
}

// The docked window lies where no display shows it: at the corner of its screen when that is free,
// else beyond the bottom-right corner of every display.
TEST(OutputWindowPlacement, ADockedWindowLiesOnNoDisplay) {
    const ScreenInfo left = WindowPlacementFixture::left();
    // A display below the left one and reaching past its right edge, y up.
    const ScreenInfo below{3, "Below", {200, -1080, 1920, 1080}, {200, -1080, 1920, 1080}};
    struct Case {
        const char* name;
        std::vector<ScreenInfo> screens;
        ScreenRect expected;
    };
    // Alone, the left screen's visible corner is free: x 1440, y 25 - 745 = -720. With the right
    // screen the corner of all displays is (3360, 0), so y is -745. With the one below, the right
    // edge is 200 + 1920 = 2120 and the lowest edge -1080, so y is -1080 - 745 = -1825.
    const Case cases[] = {
        {"one display: its corner", {left}, {1440, -720, 1324, 745}},
        {"a display to the right", {left, WindowPlacementFixture::right()}, {3360, -745, 1324, 745}},
        {"a display below", {left, below}, {2120, -1825, 1324, 745}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPlacementFixture f(ManagedWindowKind::output);
        f.screens->setScreens(c.screens);
        // Pins the target to the left screen, so the cases differ only in the displays around it.
        f.registry->initialControlScreenID() = WindowPlacementFixture::kLeft;
        f.appear(outputInputs(Size{1920, 1080}, P::docked));
        EXPECT_EQ(f.window->frame(), c.expected);
    }
}

// The screens change under the windows (a display shrinks): the control window is moved whole onto
// its screen again and the Output window parked at the new corner.
TEST(OutputWindowPlacement, WhenTheScreensChangeTheControlWindowStaysWholeAndTheOutputWindowParked) {
    const ScreenInfo big{1, "Main", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
    // The same id as the big one, so this is one display with new geometry: its top stays at 1080
    // while its lower edge rises to 360.
    const ScreenInfo small{1, "Main", {0, 360, 1280, 720}, {0, 360, 1280, 720}};
    WindowPlacementFixture control(ManagedWindowKind::simpleControl);
    control.screens->setScreens({big});
    control.appear(controlInputs(170));
    control.window->moveBySystem(1300, 400);  // on the right part of the big display
    WindowPlacementFixture output(ManagedWindowKind::output);
    // Both fixtures now use one set of screens, so a single setScreens reaches both windows. The
    // window is pointed at it and the coordinator made anew after the swap, before anything is
    // placed.
    output.screens = control.screens;
    output.window->useScreens(output.screens);
    output.coordinator = output.makeCoordinator();
    output.registry->initialControlScreenID() = 1;
    output.appear(outputInputs(Size{1920, 1080}, P::docked));
    EXPECT_EQ(output.window->frame(), (ScreenRect{1920, -993, 1766, 993}));

    control.screens->setScreens({small});
    control.coordinator->screensDidChange();
    output.coordinator->screensDidChange();
    // Each fixture is advanced on its own, so both delays have to be run out.
    control.advance(WindowConfigurationCoordinator::kReparkDelay.count());
    output.advance(WindowConfigurationCoordinator::kReparkDelay.count());
    // The right edge 1300 + 520 = 1820 no longer fits in 1280, so x becomes 1280 - 520 = 760.
    // Vertically 400 to 570 still lies within 360 to 1080, so y stays.
    EXPECT_EQ(control.window->frame(), (ScreenRect{760, 400, 520, 170}));
    // 92 percent of 1280 by 720 is 1177.6 by 662.4, cut to 1177 by 662, and the window's top
    // touches the display's new lower edge at 360.
    EXPECT_EQ(output.window->frame(), (ScreenRect{1280, 360 - 662, 1177, 662}));
}

}  // namespace
}  // namespace qm::test
