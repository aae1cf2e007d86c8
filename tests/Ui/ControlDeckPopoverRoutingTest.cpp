/*
 * Drives the control deck's popovers through widget events and direct calls, and checks that the
 * deck's active popover and the popover host's open key stay in step. Each test builds its own
 * ControlDeckFixture, opens a popover by a click or by showPopover(), and lets the event loop run
 * before it reads the result. That run matters because replaced content is deleted later and model
 * changes reach the widgets through a queued sync. The last test leaves the sync out on purpose,
 * to put a click between a change and its effect.
 */
#include <QPointer>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <vector>

#include "ControlDeck/CompactTileButton.h"
#include "ControlDeck/ControlDeckHeader.h"
#include "ControlDeck/Kit/FittingScrollArea.h"
#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/MenuIconButton.h"
#include "ControlDeck/SimpleDisplayPopover.h"
#include "ControlDeck/SimpleInformationPopover.h"
#include "ControlDeck/SimpleSelectionCard.h"
#include "Ui/ControlDeckFixture.h"

namespace qm {
namespace {

using test::click;
using test::ControlDeckFixture;
using test::CoreFixture;

// The host identifies its popover by the integer value of ActivePopover, so callers compare the
// key with int(popover). An empty result means that nothing is open.
std::optional<int> openKey(ControlDeckFixture& f) { return f.deck->popoverHost()->openKey(); }

TEST(ControlDeckPopoverRoutingTest, ATapSetsNeverTogglesAndALateDismissalClosesNothingNew) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(500);
    click(f.deck->tile(DeckTile::sources));
    f.settle();
    ASSERT_EQ(f.deck->activePopover(), ActivePopover::sources);
    // A QPointer becomes null when its widget is destroyed, so it serves both to compare identity
    // after the second tap and to prove deletion after the replacement, without touching a
    // dangling pointer.
    QPointer<QWidget> sourcesContent = f.deck->popoverHost()->content();

    click(f.deck->tile(DeckTile::sources));
    f.settle();
    EXPECT_EQ(f.deck->activePopover(), ActivePopover::sources);
    EXPECT_EQ(f.deck->popoverHost()->content(), sourcesContent.data()) << "the same popover stays, not a new one";

    click(f.deck->tile(DeckTile::display));
    f.settle();
    EXPECT_EQ(f.deck->activePopover(), ActivePopover::display);
    EXPECT_EQ(openKey(f), int(ActivePopover::display));
    EXPECT_TRUE(sourcesContent.isNull()) << "the replaced popover's content is deleted";

    // The report names sources while display is open, so it must change nothing. A dismissal may
    // clear the active popover only when it names that same popover, as the second report further
    // down does.
    f.deck->popoverDidDismiss(ActivePopover::sources);  // the platform's late report
    f.settle();
    EXPECT_EQ(f.deck->activePopover(), ActivePopover::display);
    EXPECT_EQ(openKey(f), int(ActivePopover::display));

    f.deck->popoverDidDismiss(ActivePopover::display);
    f.settle();
    EXPECT_FALSE(f.deck->activePopover());
    EXPECT_FALSE(openKey(f));
}

TEST(ControlDeckPopoverRoutingTest, EachWayOfClosingClearsTheActivePopover) {
    // The popover is opened first, then close runs against the same fixture. The popover differs
    // from row to row because some ways of closing need a particular one.
    struct Case {
        const char* name;
        ActivePopover popover;
        std::function<void(ControlDeckFixture&)> close;
    };
    const std::vector<Case> cases{
        {"Escape in the control window", ActivePopover::mode,
         [](ControlDeckFixture& f) { test::pressKey(f.deck->tile(DeckTile::mode), Qt::Key_Escape); }},
        {"Escape in the popover", ActivePopover::frame,
         [](ControlDeckFixture& f) { test::pressKey(f.deck->popoverHost()->content(), Qt::Key_Escape); }},
        {"a press on the deck's background", ActivePopover::display,
         [](ControlDeckFixture& f) { test::sendPress(f.deck, QPoint(2, 2)); }},
        {"a press on a tile that opens nothing", ActivePopover::canvas,
         [](ControlDeckFixture& f) { click(f.deck->tile(DeckTile::quit)); }},
        {"the preview panel's notification", ActivePopover::info,
         [](ControlDeckFixture& f) { f.notifications.post(kClosePopoversNotification); }},
        {"the control window hiding", ActivePopover::presets, [](ControlDeckFixture& f) { f.window->hide(); }},
        {"a selection", ActivePopover::display,
         [](ControlDeckFixture& f) {
             // The cast is unchecked and holds only because this row opens the display popover.
             // Change the row's popover and this line must change with it.
             static_cast<SimpleDisplayPopover*>(f.deck->popoverHost()->content())->select(CoreFixture::kSide);
         }},
    };
    // Each case gets a fresh fixture, so a window hidden or an alert raised by one row can't
    // affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlDeckFixture f;
        f.model().start();
        f.advance(500);
        f.deck->showPopover(c.popover);
        f.settle();
        ASSERT_EQ(openKey(f), int(c.popover));
        QPointer<QWidget> content = f.deck->popoverHost()->content();
        c.close(f);
        f.settle();
        EXPECT_FALSE(f.deck->activePopover());
        EXPECT_FALSE(openKey(f));
        EXPECT_TRUE(content.isNull());
        // The press on the quit tile closes the popover and also raises the quit alert. Rejecting
        // it here keeps an open dialog from outliving the checks of that case.
        if (f.deck->quitAlert()) f.deck->quitAlert()->reject();
    }
}

TEST(ControlDeckPopoverRoutingTest, TheInfoButtonOpensTheInformationPopoverOnIt) {
    ControlDeckFixture f;
    MenuIconButton* info = f.deck->header()->infoButton();
    click(info);
    f.settle();
    ASSERT_EQ(f.deck->activePopover(), ActivePopover::info);
    PopoverWindow* window = f.deck->popoverHost()->window();
    // The arrow points at the middle of the button's top edge, compared in global coordinates
    // because the popover is a window of its own.
    EXPECT_EQ(window->arrowTip(), info->mapToGlobal(QPoint(info->width() / 2, 0)));
    EXPECT_EQ(window->content()->width(), 332);
    // The content is 332 wide and the window adds the popover's padding of 12 on both sides, which
    // gives 356.
    EXPECT_EQ(window->width(), 332 + 24);
    EXPECT_NE(dynamic_cast<SimpleInformationPopover*>(window->content()), nullptr);
}

TEST(ControlDeckPopoverRoutingTest, PopoverSizesFollowTheTableAndThePresetCount) {
    ControlDeckFixture f;
    // An empty height means the table fixes only the width. The content's real height is then not
    // compared, because it comes from the content itself.
    struct Case {
        ActivePopover popover;
        int width;
        std::optional<int> height;
        int padding;
    };
    // The presets height of 396 agrees with what the presenter gives for two built-in presets and
    // no custom one.
    const std::vector<Case> cases{
        {ActivePopover::sources, 392, 440, 0}, {ActivePopover::display, 288, std::nullopt, 10},
        {ActivePopover::frame, 236, std::nullopt, 10}, {ActivePopover::mode, 236, std::nullopt, 10},
        {ActivePopover::canvas, 340, std::nullopt, 12}, {ActivePopover::presets, 388, 396, 12},
        {ActivePopover::camera, 340, std::nullopt, 12}, {ActivePopover::info, 332, std::nullopt, 12},
    };
    // One fixture serves all rows, so each showPopover() replaces the popover of the row before,
    // and the info popover is the one left open at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.popover)));
        const PopoverSize size = SimpleControlDeckView::popoverSize(c.popover, f.model());
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.padding, c.padding);
        f.deck->showPopover(c.popover);
        f.settle();
        EXPECT_EQ(f.deck->popoverHost()->content()->width(), c.width);
        if (c.height) {
            EXPECT_EQ(f.deck->popoverHost()->content()->height(), *c.height);
        }
    }
    // A custom preset made while the presets popover is open grows it to its clamp.
    ASSERT_EQ(f.deck->activePopover(), ActivePopover::info);
    // Presets has to be opened again, since the loop ended on info. It must be open before the
    // preset is created, or the test would only see a fresh popover and not one that grows.
    f.deck->showPopover(ActivePopover::presets);
    f.settle();
    ASSERT_TRUE(f.model().createCustomPreset("Mine"));
    f.settle();
    // One custom preset on top of the two built-in ones takes the height from 396 to the upper
    // limit of 560.
    EXPECT_EQ(f.deck->popoverHost()->content()->height(), 560);
}

// A catalog arrives every 2 s while a popover is open: its widgets, focus and scroll position stay,
// and a click between an arrival and the sync it causes is not lost.
TEST(ControlDeckPopoverRoutingTest, CatalogRefreshesKeepThePopoverAndLoseNoClick) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(500);
    f.deck->showPopover(ActivePopover::display);
    f.settle();
    auto* popover = static_cast<SimpleDisplayPopover*>(f.deck->popoverHost()->content());
    FittingScrollArea* scroll = popover->card()->scrollArea();
    // The low limit makes the two display rows overflow, which gives the scroll bar a range.
    // Without a range it would clamp the value set below to 0 and there would be no position to
    // lose.
    scroll->setMaximumContentHeight(70);
    f.settle();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(40);
    // QApplication reports a focus widget only for the active window, so the popover's window is
    // activated before the row takes the focus.
    f.deck->popoverHost()->window()->activateWindow();
    popover->displayRow(CoreFixture::kSide)->setFocus();
    QPointer<SimpleOptionRow> studio = popover->displayRow(CoreFixture::kStudio);
    QPointer<SimpleOptionRow> side = popover->displayRow(CoreFixture::kSide);
    // The count covers rows created so far. If it is unchanged after the refreshes, no row was
    // built anew, which complements the pointer comparisons.
    const int rowsMade = popover->createdRowCount();

    for (int refresh = 0; refresh < 5; ++refresh) {
        f.advance(2000);
        EXPECT_EQ(popover->displayRow(CoreFixture::kStudio), studio.data());
        EXPECT_EQ(popover->displayRow(CoreFixture::kSide), side.data());
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
        EXPECT_EQ(QApplication::focusWidget(), side.data());
    }
    EXPECT_EQ(popover->createdRowCount(), rowsMade);
    EXPECT_TRUE(studio->isSelected());

    // A refresh that drops a display updates the rows in place.
    f.core.platform.desktop->removeDisplay(CoreFixture::kSide);
    f.advance(2000);
    EXPECT_EQ(popover->listedDisplays(), std::vector<std::uint32_t>{CoreFixture::kStudio});
    f.core.platform.display(CoreFixture::kSide, Rect{400, 0, 300, 200}, 1, "Side");
    f.advance(2000);
    ASSERT_NE(popover->displayRow(CoreFixture::kSide), nullptr);

    // The catalog is published but its sync has not run when the click comes.
    f.core.advance(2000);
    // Advancing only the core publishes the catalog but leaves the deck's sync pending, so this
    // click lands on a row that has not yet seen the new data. The row must survive until then and
    // still act on its own display.
    click(popover->displayRow(CoreFixture::kSide));
    f.settle();
    EXPECT_EQ(f.model().selectedDisplayID().get(), CoreFixture::kSide);
    EXPECT_FALSE(f.deck->activePopover());

    // The same on the deck: a Panic tap between an arrival and its sync toggles exactly once.
    f.core.advance(2000);
    click(f.deck->tile(DeckTile::panic));
    f.advance(400);
    // One toggle gives true and "Resume". A tap handled twice would end at false and "Panic", and
    // a lost one would look the same.
    EXPECT_TRUE(f.model().isPanicHidden().get());
    EXPECT_EQ(f.deck->tile(DeckTile::panic)->state().title, "Resume");
}

}  // namespace
}  // namespace qm
