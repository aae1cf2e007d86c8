/*
 * Checks the whole control deck against a live session: tiles, header, notice, layout and quit
 * alert. Model changes are made directly and read back from the widgets after the event loop has
 * run, and clicks go the other way, from a widget to the model, the window registry or the
 * fixture's counters. Tests that need a different start, such as a missing permission or an extra
 * display, pass a callback that changes the core while the fixture is being built.
 */
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlDeck/CaptureAreaPill.h"
#include "ControlDeck/CompactTileButton.h"
#include "ControlDeck/ControlDeckHeader.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/MenuIconButton.h"
#include "ControlDeck/SimpleNoticeView.h"
#include "Platform/Fake/FakeManagedWindow.h"
#include "Services/WindowRegistry.h"
#include "Ui/ControlDeckFixture.h"

namespace qm {
namespace {

using test::click;
using test::ControlDeckFixture;
using test::CoreFixture;

// This is the text in the tile's state, before the layout shortens it. What remains after fitting
// the tile is displayedSubtitle().
std::string subtitle(ControlDeckFixture& f, DeckTile tile) { return f.deck->tile(tile)->state().subtitle; }

TEST(ControlDeckViewTest, TilesFollowTheSessionAsItChanges) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(500);
    // A step makes its change, then one tile is compared with the expected state. An empty change
    // looks at another tile after the same change.
    struct Step {
        const char* name;
        std::function<void()> change;
        DeckTile tile;
        CompactTileState expected;
    };
    using P = CompactTileProminence;
    const std::string chevron = "chevron.down";
    // The steps build on each other, so their order matters. The three allow rules set for
    // "sources" are still there when the block list takes over, which is why "its empty rules"
    // expects "Choose". The block list and dynamic frame set earlier also show in the dimmed full
    // desktop rows.
    const std::vector<Step> steps{
        {"preview hidden", [] {}, DeckTile::preview, {"eye", "Preview", "Hidden", ThemeColor::blue, P::subtle, true, {}}},
        {"preview shown", [&] { f.core.windowRegistry->isPreviewVisible() = true; }, DeckTile::preview,
         {"eye", "Preview", "Visible", ThemeColor::blue, P::filled, true, {}}},
        {"display", [] {}, DeckTile::display,
         {"display.2", "Display", "Studio", ThemeColor::blue, P::subtle, true, chevron}},
        {"no display", [&] { f.model().selectDisplay(std::nullopt); }, DeckTile::display,
         {"display.2", "Display", "Select", ThemeColor::blue, P::subtle, true, chevron}},
        {"sources", [&] {
             // The policy is copied, edited and assigned back as a whole, so the model gets all
             // three rules in one change. Two applications and one window give "3 rules".
             VisibilityPolicy policy = f.model().policy().get();
             policy.allowList.applications = {CoreFixture::editor(), CoreFixture::mail()};
             policy.allowList.windows = {WindowIdentity{CoreFixture::secret(), "Passwords", CoreFixture::kPasswords}};
             f.model().policy() = policy;
         }, DeckTile::sources, {"rectangle.stack", "Sources", "3 rules", ThemeColor::teal, P::subtle, true, {}}},
        {"block list", [&] { f.model().setVisibilityMode(VisibilityMode::blockList); }, DeckTile::mode,
         {"line.3.horizontal.decrease.circle", "Mode", "Block List", ThemeColor::orange, P::subtle, true, chevron}},
        {"its empty rules", [] {}, DeckTile::sources,
         {"rectangle.stack", "Sources", "Choose", ThemeColor::teal, P::subtle, true, {}}},
        {"dynamic frame", [&] { f.model().setOutputFrameMode(OutputFrameMode::dynamic); }, DeckTile::frame,
         {"aspectratio", "Frame", "Dynamic", ThemeColor::secondary, P::subtle, true, chevron}},
        {"custom image", [&] { f.model().setCanvasBackgroundMode(CanvasBackgroundMode::customImage); },
         DeckTile::canvas, {"photo", "Canvas", "Image", ThemeColor::purple, P::subtle, true, {}}},
        {"full desktop dims three", [&] { f.model().setOutputContentMode(OutputContentMode::fullDesktop); },
         DeckTile::canvas, {"display", "Canvas", "Full Desktop", ThemeColor::purple, P::subtle, true, {}}},
        {"full desktop: mode", [] {}, DeckTile::mode,
         {"line.3.horizontal.decrease.circle", "Mode", "Block List", ThemeColor::orange, P::subtle, false, chevron}},
        {"full desktop: frame", [] {}, DeckTile::frame,
         {"aspectratio", "Frame", "Dynamic", ThemeColor::secondary, P::subtle, false, chevron}},
        {"camera on", [&] {
             // As with the policy, the overlay is edited as a copy and assigned back, which keeps
             // its other settings, such as the corner shown in the subtitle.
             auto overlay = f.model().cameraOverlay().get();
             overlay.isEnabled = true;
             f.model().cameraOverlay() = overlay;
         }, DeckTile::camera, {"camera.fill", "Camera", "Bottom Right", ThemeColor::mint, P::filled, true, {}}},
        {"quit", [] {}, DeckTile::quit, {"power", "Quit", "Exit app", ThemeColor::red, P::subtle, true, {}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        f.settle();
        const CompactTileState& shown = f.deck->tile(step.tile)->state();
        EXPECT_EQ(shown.symbolName, step.expected.symbolName);
        EXPECT_EQ(shown.title, step.expected.title);
        EXPECT_EQ(shown.subtitle, step.expected.subtitle);
        EXPECT_EQ(shown.tint, step.expected.tint);
        EXPECT_EQ(shown.prominence, step.expected.prominence);
        EXPECT_EQ(shown.isEnabled, step.expected.isEnabled);
        EXPECT_EQ(shown.accessorySymbolName, step.expected.accessorySymbolName);
        // The widget's own enabled flag has to agree with the state, since that flag decides
        // whether the tile takes clicks.
        EXPECT_EQ(f.deck->tile(step.tile)->isEnabled(), step.expected.isEnabled);
    }
    // A dimmed tile neither opens its popover nor shows it through the deck's routing by a click.
    click(f.deck->tile(DeckTile::sources));
    f.settle();
    EXPECT_FALSE(f.deck->activePopover());
    // Sources is the third tile that full desktop dims, next to mode and frame checked above.
    // Canvas keeps its full opacity.
    EXPECT_DOUBLE_EQ(f.deck->tile(DeckTile::sources)->drawnOpacity(), 0.45);
    EXPECT_DOUBLE_EQ(f.deck->tile(DeckTile::canvas)->drawnOpacity(), 1.0);
}

TEST(ControlDeckViewTest, DisplayTileCutsLongNamesAndPresetsTileNeverCuts) {
    // The display is added while the fixture is being built, so it already exists when start()
    // runs and can be selected below.
    ControlDeckFixture f(false, [](CoreFixture& core) {
        core.platform.display(7, Rect{0, 300, 640, 400}, 1, "  Conference Room Projector  ");
    });
    f.model().start();
    f.advance(500);
    f.model().selectDisplay(7);
    f.settle();
    // The name is trimmed first, then cut to eleven graphemes: "Conference" has ten and the space
    // after it is the eleventh, so the space stays before the ellipsis.
    EXPECT_EQ(subtitle(f, DeckTile::display), "Conference \u2026");
    EXPECT_EQ(subtitle(f, DeckTile::presets), "Custom");

    const std::string longTitle = "Thirty-two characters of a name!";
    // This guards the literal itself. If someone edits the title, the test stops here and doesn't
    // go on with a name of another length.
    ASSERT_EQ(longTitle.size(), 32u);
    f.model().selectDisplay(CoreFixture::kStudio);
    const auto id = f.model().createCustomPreset(longTitle);
    ASSERT_TRUE(id);
    f.model().savePreset(*id);
    f.model().applyPreset(*id);
    f.settle();
    // The state holds all 32 characters, unlike the display tile, whose name is cut before it
    // reaches the state. Only the painted text ends in an ellipsis, as the next check shows.
    EXPECT_EQ(subtitle(f, DeckTile::presets), longTitle);
    EXPECT_TRUE(f.deck->tile(DeckTile::presets)->displayedSubtitle().endsWith(QStringLiteral("\u2026")))
        << "the layout truncates what does not fit the tile";
}

TEST(ControlDeckViewTest, PanicTapBlanksTheOutputAndResumesWithoutASave) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(1000);
    // The bytes are taken after a second of running and compared after each tap. Equal bytes show
    // that the panic flag never reached the state file's content.
    const auto savedBefore = f.core.stateFileBytes();
    CompactTileButton* panic = f.deck->tile(DeckTile::panic);
    EXPECT_EQ(panic->state().title, "Panic");
    EXPECT_EQ(panic->state().subtitle, "Blank now");
    EXPECT_EQ(panic->state().tint, ThemeColor::red);
    EXPECT_EQ(panic->state().symbolName, "hand.raised.fill");

    click(panic);
    f.advance(400);
    EXPECT_TRUE(f.model().isPanicHidden().get());
    // The stream does not stop with an error; it goes blank with its own reason, and the header's
    // title below is derived from that reason.
    EXPECT_EQ(f.model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::panicHidden));
    EXPECT_EQ(panic->state().title, "Resume");
    EXPECT_EQ(panic->state().subtitle, "Output off");
    EXPECT_EQ(panic->state().tint, ThemeColor::green);
    EXPECT_EQ(panic->state().symbolName, "play.fill");
    EXPECT_EQ(panic->state().prominence, CompactTileProminence::filled);
    EXPECT_EQ(f.deck->header()->titleLabel()->text(), QStringLiteral("Quillomere Output Is Blank"));
    EXPECT_EQ(f.core.stateFileBytes(), savedBefore);

    // The same tile pointer is used for the second tap, because the tile changes its state in
    // place and is not replaced.
    click(panic);
    f.advance(400);
    EXPECT_FALSE(f.model().isPanicHidden().get());
    EXPECT_EQ(panic->state().title, "Panic");
    EXPECT_EQ(f.core.stateFileBytes(), savedBefore);
}

TEST(ControlDeckViewTest, HeaderControlsWriteTheirFlagsAndPreviewRunsTheRootsAction) {
    ControlDeckFixture f;
    auto output = std::make_shared<FakeManagedWindow>(77, "output");
    // The window is registered and then hidden, which makes the pill read "Hidden" although the
    // presentation is docked. The first click changes both the presentation and the text.
    f.core.windowRegistry->registerWindow(output, ManagedWindowKind::output);
    f.core.windowRegistry->hide(ManagedWindowKind::output);
    f.settle();
    CaptureAreaPill* pill = f.deck->header()->captureAreaPill();
    EXPECT_EQ(pill->presentation(), OutputWindowPresentation::docked);
    EXPECT_EQ(pill->text(), QStringLiteral("Hidden"));
    click(pill);
    f.settle();
    EXPECT_EQ(f.core.windowRegistry->outputPresentation().get(), OutputWindowPresentation::centered);
    EXPECT_EQ(pill->text(), QStringLiteral("Capture Area"));
    click(pill);
    f.settle();
    EXPECT_EQ(f.core.windowRegistry->outputPresentation().get(), OutputWindowPresentation::docked);

    QCheckBox* onTop = f.deck->header()->alwaysOnTopBox();
    // The starting value is read and not assumed, so the checks below compare with its opposite
    // and hold for either default.
    const bool initially = f.model().isAlwaysOnTop().get();
    EXPECT_EQ(onTop->isChecked(), initially);
    click(onTop);
    // The advance gives the change time to reach the state file, which is read right after it.
    f.advance(400);
    EXPECT_EQ(f.model().isAlwaysOnTop().get(), !initially);
    ASSERT_TRUE(f.core.readStateFile());
    EXPECT_EQ((*f.core.readStateFile())["isAlwaysOnTop"], !initially);
    // Now the change comes from the model and not from the box, to check that the link works in
    // both directions.
    f.model().isAlwaysOnTop() = initially;
    f.settle();
    EXPECT_EQ(onTop->isChecked(), initially) << "the box follows the flag";

    click(f.deck->tile(DeckTile::preview));
    f.settle();
    // The tile does not change the preview itself. It runs the action that the fixture supplied
    // and counts, and the subtitle then follows the result.
    EXPECT_EQ(f.previewToggles, 1);
    EXPECT_EQ(subtitle(f, DeckTile::preview), "Visible");
}

TEST(ControlDeckViewTest, NoticeShowsOnlyTheFirstRuleAndItsButtonsOnlyForTheWarning) {
    ControlDeckFixture f(false, [](CoreFixture& core) { core.permissionProbe->setGranted(false); });
    f.settle();
    SimpleNoticeView* notice = f.deck->noticeView();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->notice().title, "Permission required");
    // isHidden() is true only for a widget that was hidden explicitly or not yet shown, so it does
    // not depend on whether the window around it is visible.
    EXPECT_FALSE(notice->requestButton()->isHidden());
    EXPECT_FALSE(notice->settingsButton()->isHidden());
    EXPECT_EQ(f.deck->header()->subtitleLabel()->text(),
              QStringLiteral("Grant Screen Recording access to use Quillomere."));

    click(notice->settingsButton());
    EXPECT_EQ(f.core.settingsOpener->openedAddresses().size(), 1u);
    // The answer has to be scripted before the click, because the click is what starts the
    // request.
    f.core.permissionProbe->scriptRequestAnswer(true);
    click(notice->requestButton());
    // The grant arrives asynchronously, so the loop runs until the state changes, for at most five
    // seconds. Checking straight after the click could still see the old state.
    ASSERT_TRUE(f.core.loop.waitUntil(
        [&] { return f.core.permissionManager->state().get() == ScreenRecordingPermissionState::granted; },
        Milliseconds(5000)));
    f.settle();
    EXPECT_EQ(f.core.permissionProbe->requestCount(), 1);
    // The deck is asked for its notice again. The earlier pointer is not used once the permission
    // is granted, as the view may be gone.
    EXPECT_EQ(f.deck->noticeView(), nullptr);

}

TEST(ControlDeckViewTest, NoticeCardButtonsAndMessageLinesByTone) {
    struct Case {
        SimpleNoticeTone tone;
        bool hasButtons;
    };
    for (const auto& c : std::vector<Case>{{SimpleNoticeTone::warning, true},
                                           {SimpleNoticeTone::neutral, false},
                                           {SimpleNoticeTone::danger, false}}) {
        SCOPED_TRACE(int(c.tone));
        int requests = 0;
        int settings = 0;
        SimpleNoticeView view({"Title", "one two three four five six seven eight nine ten eleven twelve thirteen "
                                        "fourteen fifteen sixteen seventeen eighteen nineteen twenty",
                               c.tone},
                              [&] { ++requests; }, [&] { ++settings; });
        view.resize(300, 80);
        view.show();
        EXPECT_EQ(view.requestButton()->isVisible(), c.hasButtons);
        EXPECT_EQ(view.settingsButton()->isVisible(), c.hasButtons);
        // QAbstractButton::click() also works on a button that is not visible. The zero counts for
        // the other tones therefore show that more than hiding keeps the callbacks from running.
        view.requestButton()->click();
        view.settingsButton()->click();
        EXPECT_EQ(requests, c.hasButtons ? 1 : 0);
        EXPECT_EQ(settings, c.hasButtons ? 1 : 0);
        // Twenty words don't fit on two lines in a card 300 wide, so the message must stop at the
        // second line and end it with an ellipsis.
        const QStringList lines = view.messageLabel()->displayedLines(view.messageLabel()->width());
        EXPECT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.back().endsWith(QStringLiteral("\u2026")));
    }
}

TEST(ControlDeckViewTest, HeaderAndTwoRowsFitBothWindowHeightsWithNothingClipped) {
    struct Case {
        const char* name;
        int height;
        bool permissionMissing;
        int tileHeight;
    };
    const std::vector<Case> cases{
        {"compact, no notice", SimpleControlDeckView::kCompactHeight, false, 55},
        {"expanded, notice", SimpleControlDeckView::kExpandedHeight, true, 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The permission is set before the deck exists, so whether there is a notice is settled
        // from the start and the heights are measured without a change in between.
        ControlDeckFixture f(false, [&](CoreFixture& core) { core.permissionProbe->setGranted(!c.permissionMissing); });
        f.setHeight(c.height);
        EXPECT_EQ(f.deck->noticeView() != nullptr, c.permissionMissing);
        EXPECT_EQ(f.deck->tileHeight(), c.tileHeight);
        // The content area leaves 12 at the left and right, 8 at the top and 4 at the bottom. The
        // negative values move the right and bottom edges inwards.
        const QRect inner = f.deck->rect().adjusted(12, 8, -12, -4);
        // mapTo() converts to the deck's coordinates, so the check also holds for a widget that is
        // not a direct child of the deck.
        auto within = [&](QWidget* w) { return inner.contains(QRect(w->mapTo(f.deck, QPoint(0, 0)), w->size())); };
        EXPECT_TRUE(within(f.deck->header()));
        // QRect::bottom() is the last row inside the rectangle, so a tile whose top is greater
        // does not overlap the header but may touch it.
        int previousBottom = f.deck->header()->geometry().bottom();
        // Turning the index into a DeckTile relies on the enumerators running from 0 without gaps
        // up to kDeckTileCount.
        for (std::size_t i = 0; i < kDeckTileCount; ++i) {
            CompactTileButton* tile = f.deck->tile(static_cast<DeckTile>(i));
            EXPECT_TRUE(within(tile)) << i;
            EXPECT_GE(tile->width(), 80);
            EXPECT_GT(tile->geometry().top(), previousBottom) << "tiles below the header " << i;
        }
        if (auto* notice = f.deck->noticeView()) {
            EXPECT_TRUE(within(notice));
            EXPECT_GT(notice->geometry().top(), f.deck->tile(DeckTile::quit)->geometry().bottom());
            // heightForWidth() is what the notice needs at its actual width. Less than that would
            // clip its text even though the card itself lies within the deck.
            EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
        }
        // The tile's symbol, title and subtitle stack fits its height.
        const int stack = 15 + 5 + QFontMetrics(Theme::font(TextStyle::caption, QFont::DemiBold)).height() + 5 +
                          QFontMetrics(Theme::font(TextStyle::caption2)).height();
        // The symbol and the two gaps take 25, so at the compact tile height of 55 the title and
        // subtitle lines have 30 between them.
        EXPECT_LE(stack, f.deck->tileHeight());
    }
}

TEST(ControlDeckViewTest, QuitAlertAsksAndOnlyQuitTerminates) {
    ControlDeckFixture f;
    click(f.deck->tile(DeckTile::quit));
    f.settle();
    ASSERT_TRUE(f.deck->showsQuitConfirmation());
    QMessageBox* alert = f.deck->quitAlert();
    EXPECT_EQ(alert->text(), QStringLiteral("Quit Quillomere?"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("Are you sure you want to quit Quillomere? Any active screen sharing session will be stopped."));
    EXPECT_TRUE(alert->isVisible());
    // Buttons are found by their text, since QMessageBox orders them by the platform's habits. A
    // text that is not found gives null, which is asserted against before the buttons are used.
    auto button = [&](const QString& text) -> QPushButton* {
        for (auto* b : alert->buttons())
            if (b->text() == text) return static_cast<QPushButton*>(b);
        return nullptr;
    };
    ASSERT_NE(button("Quit"), nullptr);
    ASSERT_NE(button("Cancel"), nullptr);
    EXPECT_EQ(alert->buttonRole(button("Quit")), QMessageBox::DestructiveRole);
    EXPECT_EQ(alert->buttonRole(button("Cancel")), QMessageBox::RejectRole);
    // Escape and Enter both lead to Cancel, so quitting takes a deliberate choice of the other
    // button.
    EXPECT_EQ(alert->escapeButton(), button("Cancel"));
    EXPECT_EQ(alert->defaultButton(), button("Cancel"));

    // The notification that closes popovers must not reach the alert, which is no popover even
    // though the deck owns both.
    f.notifications.post(kClosePopoversNotification);
    f.settle();
    EXPECT_TRUE(f.deck->showsQuitConfirmation()) << "the close-popovers notification leaves the alert";

    button("Cancel")->click();
    f.settle();
    EXPECT_FALSE(f.deck->showsQuitConfirmation());
    // Cancel closes the alert without running the terminate action, which the fixture counts.
    EXPECT_EQ(f.terminations, 0);

    click(f.deck->tile(DeckTile::quit));
    f.settle();
    ASSERT_TRUE(f.deck->showsQuitConfirmation());
    // The alert is asked for again, because the lookup above still searches the one from the first
    // click. With two buttons, Quit is either at the front or at the back, depending on the
    // platform's order.
    static_cast<QPushButton*>(f.deck->quitAlert()->buttons().front()->text() == "Quit"
                                  ? f.deck->quitAlert()->buttons().front()
                                  : f.deck->quitAlert()->buttons().back())
        ->click();
    f.settle();
    EXPECT_FALSE(f.deck->showsQuitConfirmation());
    // The count went from 0 after Cancel to exactly 1, so the action ran once and only for Quit.
    EXPECT_EQ(f.terminations, 1);
}

}  // namespace
}  // namespace qm
