/*
 * Checks where the output window is put: fitted and centred on a screen, or docked just outside
 * its corner. Each test sets a starting frame and, where needed, the registry's screen choices,
 * then calls appear for the first configuration and update for later ones, and reads back the
 * frame and the screen lock. The lock is held in two places, the coordinator and the registry, and
 * several tests turn on how they move together or apart. Origins are at the bottom left, with y
 * growing upwards.
 */
#include <gtest/gtest.h>

#include "UiSupport/WindowPlacementFixture.h"

namespace qm::test {
namespace {

using P = OutputWindowPresentation;

// An empty aspect means no canvas, which keeps the window's size. An empty initialControlScreen
// leaves the choice of screen to the other inputs, here the place of the start frame.
struct PlacementCase {
    const char* name;
    std::optional<Size> aspect;
    P presentation;
    std::optional<std::uint32_t> initialControlScreen;
    ScreenRect start;
    ScreenRect expected;
};

class OutputWindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Centred on the left screen, 16:9 in 1324.8 x 805 is 1324.8 x 745.2, cut to 1324 x 745, at x
// (1440 - 1324) / 2 = 58 and y 25 + (875 - 745) / 2 = 90. Docked, the window starts at the
// screen's right edge, x 1440, and its top meets the visible bottom: -720 + 745 = 25.
TEST_P(OutputWindowPlacementTest, FitsDocksAndCentresOnItsScreen) {
    const auto& c = GetParam();
    WindowPlacementFixture f(ManagedWindowKind::output);
    // The start frame and the control screen must be in place before appear, since the first
    // configuration picks the screen from them.
    f.window->setFrame(c.start, false);
    f.registry->initialControlScreenID() = c.initialControlScreen;
    f.appear(outputInputs(c.aspect, c.presentation));
    EXPECT_EQ(f.window->frame(), c.expected);
    // A zero side counts as no canvas, so there is no ratio to hold in that case.
    if (c.aspect && c.aspect->width > 0 && c.aspect->height > 0) {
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
        PlacementCase{"dockedTouchesTheBottomRightCornerFromOutside", Size{1920, 1080}, P::docked, std::nullopt,
                      {100, 100, 1280, 780}, {1440, -720, 1324, 745}},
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
    // Docking parks the window outside its screen, so its frame no longer tells which screen it
    // belongs to; the lock has to remember it.
    EXPECT_EQ(f.coordinator->lockedOutputScreenID(), WindowPlacementFixture::kRight);
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kRight);
    EXPECT_TRUE(f.registry->hasWindow(ManagedWindowKind::output));
}

TEST(OutputWindowPlacement, ADockedWindowMovedAwayIsParkedAgainAtTheNextConfiguration) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::docked));
    f.window->moveBySystem(500, 500);
    // Equal inputs configure nothing, so this call passes a token to mark a new configuration.
    f.update(outputInputs(Size{1920, 1080}, P::docked, 1));
    EXPECT_EQ(f.window->frame(), (ScreenRect{1440, -720, 1324, 745}));
}

TEST(OutputWindowPlacement, ACentredWindowKeepsAManualPlaceUntilANewTokenRecentresIt) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::centered, 1));
    f.window->moveBySystem(10, 40);  // within its screen, size unchanged
    const int frames = f.window->setFrameCount();
    f.update(outputInputs(Size{1920, 1080}, P::centered, 1));
    EXPECT_EQ(f.window->setFrameCount(), frames) << "the same inputs configure nothing";
    // 1324.8 * 1081 / 1920 = 745.9 is still cut to 745. The configuration runs, but the size
    // already fits, so the manual origin stays.
    f.update(outputInputs(Size{1920, 1081}, P::centered, 1));  // another input, same fitted size
    EXPECT_EQ(f.window->frame(), (ScreenRect{10, 40, 1324, 745})) << "the origin alone does not count";
    // Only the token differs from the call before, and that alone brings x back to 58.
    f.update(outputInputs(Size{1920, 1081}, P::centered, 2));
    EXPECT_EQ(f.window->frame().x, 58);
}

TEST(OutputWindowPlacement, SwitchingBetweenDockedAndCentredAlwaysMovesTheWindow) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::docked));
    // The change of presentation is enough to move the window, without a new token.
    f.update(outputInputs(Size{1920, 1080}, P::centered));
    EXPECT_EQ(f.window->frame(), (ScreenRect{58, 90, 1324, 745}));
    f.update(outputInputs(Size{1920, 1080}, P::docked));
    EXPECT_EQ(f.window->frame(), (ScreenRect{1440, -720, 1324, 745}));
}

TEST(OutputWindowPlacement, ADragToAnotherScreenRefitsThereOnceTheButtonIsReleased) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::centered, 1));
    // Without this wait the drag below would fall within the window's own change and not count as
    // the user's.
    f.advance(10);  // the programmatic-change flag clears on a later turn

    f.mouse->pressLeftButton();
    f.window->dragTo(2000, 100);
    EXPECT_TRUE(f.coordinator->isTrackingManualOutputMove());
    // One mouse monitor is in place to notice the release; it is gone again as soon as the button
    // is up.
    EXPECT_EQ(f.mouse->monitorCount(), 1u);
    const int frames = f.window->setFrameCount();
    f.advance(200);
    EXPECT_EQ(f.window->setFrameCount(), frames) << "no frame while the button stays down";

    f.mouse->releaseLeftButton();
    EXPECT_EQ(f.mouse->monitorCount(), 0u);
    // The refit comes 50 after the release, not at once: 49 is still too early, and one more
    // brings it.
    f.advance(49);
    EXPECT_EQ(f.window->setFrameCount(), frames);
    f.advance(1);
    EXPECT_EQ(f.window->frame(), (ScreenRect{1517, 43.5, 1766, 993}));
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kRight);
    // The drag moves the lock to the right screen and marks it as the user's choice, which is why
    // the new token below recentres there and not on the left.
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
    // Changing the lock makes the next configuration carry the window from the right screen to the
    // left, the same kind of move a user's drag would make. Taken for a drag, it would set the
    // override.
    f.registry->outputScreenLockID() = WindowPlacementFixture::kLeft;
    f.update(outputInputs(Size{1920, 1080}, P::centered, 2));
    EXPECT_EQ(f.window->frame(), (ScreenRect{58, 90, 1324, 745}));
    EXPECT_FALSE(f.coordinator->hasManualOutputScreenOverride());
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kLeft);
}

TEST(OutputWindowPlacement, AGoneLockedDisplayFallsBackAndIsUsedAgainOnceItReturns) {
    WindowPlacementFixture f(ManagedWindowKind::output);
    f.registry->initialControlScreenID() = WindowPlacementFixture::kLeft;
    // The lock outranks both the control window's screen and the start frame, which are on the
    // left, so the window opens at x 1517.
    f.registry->outputScreenLockID() = WindowPlacementFixture::kRight;
    f.window->setFrame({100, 100, 1280, 780}, false);
    f.appear(outputInputs(Size{1920, 1080}, P::centered, 1));
    EXPECT_EQ(f.window->frame().x, 1517);

    f.screens->setScreens({WindowPlacementFixture::left()});
    f.update(outputInputs(Size{1920, 1080}, P::centered, 2));
    EXPECT_EQ(f.window->frame(), (ScreenRect{58, 90, 1324, 745}));
    // The two places part here on purpose: the coordinator works with the left screen for now,
    // while the registry keeps the right one. That remembered ID is what brings the window back
    // once the screen returns; overwriting it would leave the window on the left.
    EXPECT_EQ(f.coordinator->lockedOutputScreenID(), WindowPlacementFixture::kLeft);
    EXPECT_EQ(f.registry->outputScreenLockID().get(), WindowPlacementFixture::kRight);

    f.screens->setScreens({WindowPlacementFixture::left(), WindowPlacementFixture::right()});
    f.update(outputInputs(Size{1920, 1080}, P::centered, 3));
    EXPECT_EQ(f.window->frame().x, 1517);
}

}  // namespace
}  // namespace qm::test
