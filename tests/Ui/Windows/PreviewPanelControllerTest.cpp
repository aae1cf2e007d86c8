/*
 * Runs PreviewPanelController with a fake control window and a real Qt panel, and checks where the
 * panel sits, when it shows and what mouse presses on it do. Tests feed it through the control
 * window's frame and level, the registry's preview flag and updateAspectRatio(), settle the loop,
 * and read back the panel's frame, its link to the control window and a count of popover-closing
 * notifications. There is no panel until the preview is first made visible, so tests check the
 * pointer before they use it. ScreenRect has y up while Qt's points have y down, which is why
 * signs differ between a drag and the frame it leads to.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>
#include <cmath>

#include "Platform/Fake/FakeManagedWindow.h"
#include "Platform/Qt/QtScreens.h"
#include "Runtime/NotificationCenter.h"
#include "Support/CoreFixture.h"
#include "UiSupport/WidgetPump.h"
#include "Windows/PresetChipButton.h"
#include "Windows/PreviewContentView.h"
#include "Windows/PreviewPanel.h"
#include "Windows/PreviewPanelController.h"

namespace qm {
namespace {

using test::CoreFixture;
using test::settle;

void expectFrame(const ScreenRect& actual, const ScreenRect& expected) {
    // Qt keeps whole pixels.
    EXPECT_NEAR(actual.x, expected.x, 0.5);
    // Wider than for the others: Qt places a window by its top edge, so the bottom edge, y here,
    // combines a rounded top with a rounded height.
    EXPECT_NEAR(actual.y, expected.y, 1.0);
    EXPECT_NEAR(actual.width, expected.width, 0.5);
    EXPECT_NEAR(actual.height, expected.height, 0.5);
}

class PreviewPanelControllerTest : public ::testing::Test {
  protected:
    // The control window gets its frame and level but is not registered, so a test can also run
    // the controller without one.
    PreviewPanelControllerTest() {
        core.platform.display(1, Rect{0, 0, 1920, 1080}, 1, "Main");
        core.compose();
        control->setFrame(ScreenRect{100, 140, 520, 170}, false);
        control->setLevel(WindowLevel::floating);
        controller = std::make_unique<PreviewPanelController>(core.loop, core.windowRegistry, core.outputViewModel,
                                                              core.mainViewModel, notifications,
                                                              std::make_shared<QtScreens>());
        closes = notifications.observe(kClosePopoversNotification, [this] { ++closeCount; });
        // Lets the first delivery of the preview flag, still hidden, go by before the test body
        // starts.
        settle(core.loop);
    }
    // Registers the control window before the preview is made visible, so that the panel's first
    // show already has a window to sit on.
    void launchWithControlWindow() {
        core.windowRegistry->registerWindow(control, ManagedWindowKind::simpleControl);
        core.mainViewModel->start();
        core.advance(300);
        settle(core.loop);
        core.windowRegistry->isPreviewVisible().set(true);
        settle(core.loop);
    }
    // A press, a move to the second point and a release, as the window system delivers them.
    void drag(QPoint from, QPoint to) {
        // The events go to the native window and not to a widget, so Qt itself finds the child
        // under the point, as the chip click needs. The panel must already have been shown, or
        // there is no window handle.
        QWindow* window = controller->panel()->windowHandle();
        // Taken once, before the press: the drag may move the panel, and the local positions stay
        // relative to where it was when the button went down.
        const QPoint origin = controller->panel()->mapToGlobal(QPoint(0, 0));
        // As Qt has it, button is the one that changed and buttons are those held afterwards: left
        // and left for the press, none and left for the move, left and none for the release.
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(global - origin), QPointF(global), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    CoreFixture core;
    // Declared before the controller and the subscription, so it outlives both of them.
    NotificationCenter notifications;
    std::shared_ptr<FakeManagedWindow> control = std::make_shared<FakeManagedWindow>(5, "control");
    std::unique_ptr<PreviewPanelController> controller;
    Subscription closes;
    int closeCount = 0;
};

TEST_F(PreviewPanelControllerTest, SitsAboveTheControlWindowAtItsLevelAndFollowsItsSize) {
    EXPECT_EQ(controller->panel(), nullptr);  // the first, hidden delivery makes nothing
    launchWithControlWindow();
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_TRUE(controller->panel()->isVisible());
    EXPECT_EQ(controller->currentAspectRatio(), (Size{1920, 1080}));
    // The panel's bottom edge is the control window's top plus a gap of 4: 140 + 170 + 4 = 314.
    // Its height is 520 * 9 / 16 = 292.5.
    expectFrame(controller->panelWindow()->frame(), ScreenRect{100, 314, 520, 292.5});
    EXPECT_EQ(controller->panelWindow()->level(), WindowLevel::floating);
    ASSERT_EQ(control->childWindows().size(), 1u);
    EXPECT_EQ(control->childWindows()[0].lock(), controller->panelWindow());

    // The level follows only at the next refit: a resize of the control window.
    control->setLevel(WindowLevel::normal);
    settle(core.loop);
    EXPECT_EQ(controller->panelWindow()->level(), WindowLevel::floating);
    control->setFrame(ScreenRect{100, 140, 600, 170}, false);
    settle(core.loop);
    expectFrame(controller->panelWindow()->frame(), ScreenRect{100, 314, 600, 337.5});
    EXPECT_EQ(controller->panelWindow()->level(), WindowLevel::normal);
}

TEST_F(PreviewPanelControllerTest, AFractionalHeightStillLeavesAFourPixelGap) {
    launchWithControlWindow();
    ASSERT_NE(controller->panel(), nullptr);
    // 520 wide at 16:9 is 292.5 high; whole pixels on screen, the gap stays 4 and the width 520.
    for (double width : {520.0, 521.0, 600.0}) {
        SCOPED_TRACE(width);
        control->setFrame(ScreenRect{100, 140.5, width, 170}, false);
        settle(core.loop);
        // Both rectangles are compared in Qt's whole pixels with y down, where the panel lies
        // above the control window and so has the smaller y.
        const QRect controlRect = QtScreens::toQt(control->frame());
        const QRect panel = controller->panel()->geometry();
        // y() + height() is the edge just past the last row. QRect::bottom() would be one less and
        // make the gap look like 5.
        EXPECT_EQ(controlRect.top() - (panel.y() + panel.height()), 4);
        EXPECT_EQ(panel.width(), controlRect.width());
        EXPECT_NEAR(panel.height(), width * 9 / 16, 1.0);
    }
}

TEST_F(PreviewPanelControllerTest, AspectRatioWhileHiddenIsKeptForTheNextShow) {
    launchWithControlWindow();
    core.windowRegistry->isPreviewVisible().set(false);
    settle(core.loop);
    EXPECT_FALSE(controller->panel()->isVisible());
    // Hiding also takes the panel off the control window's children; it is not just made
    // invisible.
    EXPECT_TRUE(control->childWindows().empty());
    const ScreenRect before = controller->panelWindow()->frame();
    controller->updateAspectRatio(Size{1000, 1000}, std::nullopt, std::nullopt);
    EXPECT_EQ(controller->currentAspectRatio(), (Size{1000, 1000}));
    // The new ratio is stored, but a hidden panel is not refitted.
    EXPECT_EQ(controller->panelWindow()->frame(), before);
    // A side that is not positive: the display's size is taken, then 16 by 9 for the height.
    controller->updateAspectRatio(Size{0, 720}, ShareableDisplay{}, std::nullopt);
    // The width of 0 rules out the first size and the default display gives 0 by 0, which is what
    // is kept. 16 by 9 comes in only when the height is worked out, so the frame below is again
    // 520 by 292.5.
    EXPECT_EQ(controller->currentAspectRatio(), (Size{0, 0}));
    core.windowRegistry->isPreviewVisible().set(true);
    settle(core.loop);
    EXPECT_TRUE(controller->panel()->isVisible());
    expectFrame(controller->panelWindow()->frame(), ScreenRect{100, 314, 520, 292.5});
}

TEST_F(PreviewPanelControllerTest, DraggingThePanelMovesTheControlWindowAndEveryPressClosesPopovers) {
    launchWithControlWindow();
    const QPoint start = controller->panel()->mapToGlobal(QPoint(260, 100));
    drag(start, start + QPoint(30, -10));  // 30 right, 10 up
    // The control window is what the drag moves: x goes from 100 to 130, and 10 up in Qt's y down
    // turns 140 into 150.
    EXPECT_EQ(control->frame(), (ScreenRect{130, 150, 520, 170}));
    EXPECT_EQ(closeCount, 1);

    // A press on a control posts once too, and the control still works.
    const auto builtIns = core.mainViewModel->builtInPresets();
    core.mainViewModel->savePreset(builtIns[0].id);
    // The chip for the saved preset exists only after settling, and its position is needed for the
    // press.
    settle(core.loop);
    auto* content = controller->panel()->findChild<PreviewContentView*>();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->presetChips().size(), 1u);
    PresetChipButton* chip = content->presetChips()[0];
    const QPoint onChip = chip->mapToGlobal(chip->rect().center());
    // Press, move and release at one point make a click. The control window's frame must come out
    // unchanged.
    drag(onChip, onChip);
    EXPECT_EQ(closeCount, 2);
    EXPECT_EQ(core.mainViewModel->activePresetID().get(), builtIns[0].id);
    EXPECT_EQ(control->frame(), (ScreenRect{130, 150, 520, 170}));
}

TEST_F(PreviewPanelControllerTest, WithoutAControlWindowItShowsAloneAndStillClosesPopovers) {
    // The control window is never registered here, so the panel shows without a parent to follow
    // or to move.
    core.windowRegistry->isPreviewVisible().set(true);
    settle(core.loop);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_TRUE(controller->panel()->isVisible());
    const ScreenRect before = controller->panelWindow()->frame();
    const QPoint start = controller->panel()->mapToGlobal(QPoint(260, 100));
    drag(start, start + QPoint(30, -10));
    EXPECT_EQ(closeCount, 1);
    EXPECT_EQ(controller->panelWindow()->frame(), before);  // nothing to drag
}

}  // namespace
}  // namespace qm
