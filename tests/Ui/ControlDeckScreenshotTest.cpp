/*
 * Drives the deck through its states and saves pictures along the way, in one pass per theme. The
 * permission is taken away first, to catch the notice at the expanded height and the Sources
 * popover without access; the manager's state is set back before the loop over kAllPopovers.
 * Pictures are checked only for being saved, and a missing window or notice stops the test.
 */
#include <QPainter>
#include <gtest/gtest.h>

#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/Kit/PopoverWindow.h"
#include "Ui/ControlDeckFixture.h"

namespace qm {
namespace {

using test::ControlDeckFixture;

// Pictures for a person to look at (not compared): the deck at both heights and every popover, in
// light and dark.
TEST(ControlDeckScreenshotTest, DeckAndEveryPopoverInLightAndDark) {
    for (bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        ControlDeckFixture f(dark);
        f.model().start();
        f.advance(500);
        ASSERT_TRUE(f.deck->grab().save(test::screenshotPath(QStringLiteral("deck-170-") + theme)));

        f.core.permissionProbe->setGranted(false);
        f.core.permissionManager->state() = ScreenRecordingPermissionState::missing;
        f.setHeight(SimpleControlDeckView::kExpandedHeight);
        ASSERT_NE(f.deck->noticeView(), nullptr);
        ASSERT_TRUE(f.deck->grab().save(test::screenshotPath(QStringLiteral("deck-290-notice-") + theme)));
        f.deck->showPopover(ActivePopover::sources);
        f.settle();
        ASSERT_NE(f.deck->popoverHost()->window(), nullptr);
        EXPECT_TRUE(f.deck->popoverHost()->window()->grab().save(
            test::screenshotPath(QStringLiteral("popover-sources-permission-") + theme)));
        f.deck->closePopovers();
        f.core.permissionManager->state() = ScreenRecordingPermissionState::granted;
        f.setHeight(SimpleControlDeckView::kCompactHeight);

        for (ActivePopover popover : kAllPopovers) {
            f.deck->showPopover(popover);
            f.settle();
            // Fetched anew in each round, since showing another popover can replace the window.
            PopoverWindow* window = f.deck->popoverHost()->window();
            ASSERT_NE(window, nullptr);
            // fromUtf8 gets a bare pointer and reads up to a zero byte, so the text behind
            // toString has to be zero-terminated.
            const QString name = QStringLiteral("popover-%1-%2").arg(QString::fromUtf8(toString(popover).data()), theme);
            EXPECT_TRUE(window->grab().save(test::screenshotPath(name)));
        }
        f.deck->closePopovers();
    }
}

}  // namespace
}  // namespace qm
