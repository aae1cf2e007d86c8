/*
 * Tests the source list through an AppWindowListView over a fixture catalog of applications and
 * windows. Input goes in through synthetic clicks and keys or through changes to the fake desktop;
 * results are read from the widgets, the search query and the active rules. settle() must follow
 * an action before its effects are checked, and nextCatalog() brings in desktop changes. Many
 * tests hold QPointers or compare addresses, because cards and rows must survive refreshes instead
 * of being built again. A derived fixture starts without the screen permission, and the last test
 * saves an image for each theme.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>
#include <string>

#include "ControlDeck/AppHeaderRow.h"
#include "ControlDeck/AppWindowListView.h"
#include "ControlDeck/ExpandButton.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/Theme.h"
#include "ControlDeck/MetadataBadgeView.h"
#include "ControlDeck/PermissionStateView.h"
#include "ControlDeck/SourceCheckBox.h"
#include "ControlDeck/SourceListAppCard.h"
#include "ControlDeck/SourceListEmptyView.h"
#include "ControlDeck/WindowItemRow.h"
#include "Ui/ControlDeckTestSupport.h"
#include "Ui/SourceList/SourceCatalogFixture.h"

namespace qm {
namespace {

using test::SourceCatalogFixture;
using SF = SourceCatalogFixture;

// Delivers each character straight to the given field. All of them arrive before the view is
// settled, so a longer text reaches the view as one burst of edits.
void typeText(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// Each press removes one character, so times must match what was typed for the field to end up
// empty.
void pressBackspace(QWidget* field, int times) {
    for (int i = 0; i < times; ++i) test::pressKey(field, Qt::Key_Backspace);
}

class AppWindowListViewTest : public ::testing::Test {
  protected:
    // granted decides whether the catalog starts with the screen permission. catalog is declared
    // before view, so it is built first and outlives it.
    explicit AppWindowListViewTest(bool granted = true) : catalog(granted) {
        view = std::make_unique<AppWindowListView>(catalog.core.mainViewModel);
        view->resize(AppWindowListView::kWidth, AppWindowListView::kHeight);
        view->show();
        QApplication::setActiveWindow(view.get());
        settle();
    }
    ~AppWindowListViewTest() override { view.reset(); }

    // Core deliveries and the view's deferred sync, until both are quiet.
    void settle() {
        // Both queues are run in turn because a core delivery can schedule view work and the
        // reverse. The number of rounds is fixed and does not depend on what is left.
        for (int i = 0; i < 6; ++i) {
            catalog.core.pump();
            test::processEvents();
        }
    }
    // The discovery service's next refresh, and the view's sync after it.
    void nextCatalog() {
        catalog.core.advance(2100);
        settle();
    }

    // Gives a reference for chained calls. A missing card throws, which fails the test with the
    // application's name instead of crashing on null.
    SourceListAppCard& card(const AppIdentity& identity) {
        SourceListAppCard* found = view->card(identity);
        if (!found) throw std::runtime_error("no card for " + identity.applicationName);
        return *found;
    }
    // Finds a row by window number within one application's card; it throws when either the card
    // or the row is missing.
    WindowItemRow& row(const AppIdentity& identity, std::uint32_t number) {
        WindowItemRow* found = card(identity).row(number);
        if (!found) throw std::runtime_error("no row " + std::to_string(number));
        return *found;
    }
    // Application names of the cards, each with "+" when open.
    std::string cards() {
        // Keeps the order of the view, so one comparison covers which cards are listed, their
        // order and which are open: "Editor+, Clock". No cards gives an empty string.
        std::string text;
        for (const auto& key : view->cardKeys()) {
            // The key holds both parts of the identity, so it can be turned back into the value
            // card() looks up.
            const AppIdentity identity{key.first, key.second};
            const auto& values = card(identity).values();
            text += (text.empty() ? "" : ", ") + values.app.applicationName + (values.isExpanded ? "+" : "");
        }
        return text;
    }

    SourceCatalogFixture catalog;
    std::unique_ptr<AppWindowListView> view;
};

TEST_F(AppWindowListViewTest, TypingFiltersAndOpensAtOnceAndClearingClosesAgain) {
    view->searchField()->setFocus();
    // One edit, with the query and the cards expected after it. Edits build on the text left by
    // the step before.
    struct Step {
        std::function<void()> edit;
        std::string query;
        std::string cards;
    };
    QLineEdit* field = view->searchField();
    const QPointer<SourceListAppCard> editor = view->card(SF::editor());
    // "no" keeps only Editor, whose name lacks it: the match comes from its window "Notes". A
    // single space counts as a query and opens all four cards, and clearing the field closes them
    // again.
    const std::vector<Step> steps{
        {[] {}, "", "Editor, Clock, Console, Console Beta"},
        {[&] { typeText(field, "n"); }, "n", "Editor+, Console+, Console Beta+"},
        {[&] { typeText(field, "o"); }, "no", "Editor+"},
        {[&] { pressBackspace(field, 2); }, "", "Editor, Clock, Console, Console Beta"},
        {[&] { typeText(field, " "); }, " ", "Editor+, Clock+, Console+, Console Beta+"},
        {[&] { typeText(field, "zz"); }, " zz", ""},
        {[&] { pressBackspace(field, 3); }, "", "Editor, Clock, Console, Console Beta"},
    };
    // Turns false at " zz", where Editor leaves the list, and stays false. The last step therefore
    // doesn't expect the old card back.
    bool editorAlwaysListed = true;
    for (const auto& step : steps) {
        step.edit();
        settle();
        editorAlwaysListed = editorAlwaysListed && step.cards.starts_with("Editor");
        EXPECT_EQ(catalog.list().searchQuery().get(), step.query);
        EXPECT_EQ(cards(), step.cards) << "'" << step.query << "'";
        EXPECT_TRUE(field->hasFocus()) << "'" << step.query << "'";
        // Editor's card is kept while it stays listed, not made again for each letter.
        if (editorAlwaysListed) {
            EXPECT_EQ(view->card(SF::editor()), editor.data()) << step.query;
        }
    }
    typeText(field, "zz");
    settle();
    // body() tells which view fills the area under the header; with no match it is the empty view,
    // not an empty scroll area.
    EXPECT_EQ(view->body(), view->emptyView());
    EXPECT_EQ(view->emptyView()->title(), "No Matching Sources");
    EXPECT_EQ(view->emptyView()->description(), "Try a different search query.");
    // Return does nothing.
    test::pressKey(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(catalog.list().searchQuery().get(), "zz");
}

TEST_F(AppWindowListViewTest, ChecksInBothModesAndTheirHiddenLabels) {
    struct Case {
        VisibilityMode mode;
        const char* label;
        SourceVisibilityState checkedApp;
    };
    // Checking a box puts the source into the active rules in either mode. Only the meaning
    // changes: a listed application is shown under allowList and hidden under blockList.
    for (const Case c : {Case{VisibilityMode::allowList, "Show", SourceVisibilityState::shown},
                         Case{VisibilityMode::blockList, "Hide", SourceVisibilityState::hidden}}) {
        catalog.model().setVisibilityMode(c.mode);
        settle();
        SourceCheckBox* appBox = card(SF::clock()).header()->checkBox();
        EXPECT_EQ(appBox->accessibleName(), c.label);
        // The box shows no text of its own, so its label reaches the user only through the
        // accessible name.
        EXPECT_TRUE(appBox->text().isEmpty());
        test::click(appBox);
        settle();
        EXPECT_TRUE(catalog.model().policy().get().activeRules().applications.contains(SF::clock()));
        EXPECT_TRUE(appBox->isChecked());
        EXPECT_EQ(card(SF::clock()).values().visibility, c.checkedApp);

        // The card opened because it is listed: its window row is there, checked, with the same label.
        SourceCheckBox* rowBox = row(SF::clock(), SF::kClock).checkBox();
        EXPECT_TRUE(rowBox->isChecked());
        EXPECT_EQ(rowBox->accessibleName(), c.label);
        test::click(rowBox);  // unchecking the only window unlists the application
        settle();
        // Comparing with an empty RuleSet covers both applications and windows, so no leftover
        // window entry can pass unnoticed.
        EXPECT_EQ(catalog.model().policy().get().activeRules(), RuleSet{});
        EXPECT_FALSE(appBox->isChecked());

        // A window of a three-window application: the card opens (partial) and the row is checked.
        if (!card(SF::editor()).values().isExpanded) {
            // Clicked only when the card is closed, since the second pass may find it still open
            // from the first.
            test::click(card(SF::editor()).header()->expandButton());
        }
        settle();
        test::click(row(SF::editor(), SF::kNotes).checkBox());
        settle();
        // One of three windows is listed, so the application is partial. Its own box stays
        // unchecked, which is why the next click lists it instead of unlisting it.
        EXPECT_EQ(card(SF::editor()).values().visibility, SourceVisibilityState::partial);
        EXPECT_TRUE(row(SF::editor(), SF::kNotes).checkBox()->isChecked());
        EXPECT_FALSE(card(SF::editor()).header()->checkBox()->isChecked());
        // Checking the partial application lists it whole.
        test::click(card(SF::editor()).header()->checkBox());
        settle();
        EXPECT_TRUE(catalog.model().policy().get().activeRules().applications.contains(SF::editor()));
        // The entry for Notes is replaced by the one for the application. The rows still read as
        // checked because the application covers them.
        EXPECT_TRUE(catalog.model().policy().get().activeRules().windows.empty());
        for (std::uint32_t number : {SF::kBudget, SF::kNotes, SF::kDraft})
            EXPECT_TRUE(row(SF::editor(), number).checkBox()->isChecked()) << number;
        test::click(view->resetButton());
        settle();
        EXPECT_EQ(catalog.model().policy().get().activeRules(), RuleSet{});
        EXPECT_FALSE(view->resetButton()->isEnabled());
    }
}

// The two consoles are told apart when checked but not when opened: checking Console Beta leaves
// Console unchecked, while expanding Console opens both.
TEST_F(AppWindowListViewTest, TwinsSharingAnIdentifierHaveACardEachAndOpenTogether) {
    ASSERT_NE(view->card(SF::console()), nullptr);
    ASSERT_NE(view->card(SF::consoleBeta()), nullptr);
    EXPECT_NE(view->card(SF::console()), view->card(SF::consoleBeta()));
    test::click(card(SF::consoleBeta()).header()->checkBox());
    settle();
    EXPECT_FALSE(card(SF::console()).header()->checkBox()->isChecked());
    EXPECT_TRUE(card(SF::consoleBeta()).header()->checkBox()->isChecked());
    test::click(card(SF::console()).header()->expandButton());
    settle();
    EXPECT_EQ(cards(), "Editor, Clock, Console+, Console Beta+");
}

// Splits a click into press and release with a catalog refresh between them. The refresh must
// update the rows in place, or the release would land on a different box and the click would be
// lost.
TEST_F(AppWindowListViewTest, ACatalogBetweenPressAndReleaseKeepsTheClickScrollAndFocus) {
    QLineEdit* field = view->searchField();
    field->setFocus();
    typeText(field, " ");  // every card open, so the list scrolls
    settle();
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // The scroll range must reach beyond 60, or setValue() would clamp and the later check of the
    // position would mean nothing.
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(60);

    // QPointer shows whether the refresh deleted the box, where a plain pointer would dangle.
    QPointer<SourceCheckBox> box = row(SF::editor(), SF::kNotes).checkBox();
    QPointer<SourceListAppCard> editorCard = &card(SF::editor());
    const QPoint centre = box->rect().center();
    // Only the press is sent, so the box stays down while the desktop changes.
    test::sendPress(box, centre);
    // The desktop changes under the pressed box: a window comes, another is renamed.
    catalog.core.platform.window(99, SF::kEditorPID, Rect{450, 10, 100, 80}, "Zeta");
    catalog.core.platform.desktop->updateWindow(SF::kDraft, [](FakeWindow& w) { w.title = "Draft 2"; });
    nextCatalog();
    ASSERT_EQ(card(SF::editor()).rowKeys(), (std::vector<std::uint32_t>{SF::kBudget, SF::kNotes, 99u, SF::kDraft}))
        << "on-screen windows before the one off screen";
    EXPECT_EQ(row(SF::editor(), SF::kDraft).titleLabel()->text(), "Draft 2");
    ASSERT_TRUE(box) << "the pressed checkbox was deleted";
    EXPECT_EQ(editorCard.data(), view->card(SF::editor()));
    EXPECT_TRUE(box->isDown());
    // A button reports a click only if it is still down when the release arrives, so this works
    // only on the same, undisturbed box.
    test::sendRelease(box, centre);
    settle();

    const RuleSet& rules = catalog.model().policy().get().activeRules();
    // The rule names the window by application, title and number together.
    EXPECT_TRUE(rules.windows.contains(WindowIdentity{SF::editor(), "Notes", SF::kNotes}));
    EXPECT_TRUE(box->isChecked());
    // The new row makes the list longer, but the scroll position must not jump.
    EXPECT_EQ(bar->value(), 60);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), " ");
}

TEST_F(AppWindowListViewTest, ExpandPlaceholderTakesTheButtonsSpace) {
    // A card of an application without windows (the catalog never makes one) next to a normal card:
    // the checkboxes stand at the same place.
    SourceListContent::AppCard withWindows = view->content().cards.front();
    // Starts from a real card's values and changes only what follows from having no windows, so
    // any difference in layout comes from those.
    SourceListContent::AppCard without = withWindows;
    without.app.windows.clear();
    without.hasExpandButton = false;
    without.windowCountText = SourceListContent::windowCountText(0);
    AppHeaderRow first([] {}, [] {});
    AppHeaderRow second([] {}, [] {});
    first.setValues(withWindows, "Show");
    second.setValues(without, "Show");
    for (AppHeaderRow* header : {&first, &second}) {
        // Both headers get the same width, since the positions of their boxes are compared below.
        header->resize(372, header->sizeHint().height());
        header->show();
    }
    test::processEvents();
    EXPECT_TRUE(first.expandButton()->isShown());
    // The second button is not shown but keeps its full size, and that is what holds the checkbox
    // at the same x.
    EXPECT_FALSE(second.expandButton()->isShown());
    EXPECT_EQ(first.expandButton()->size(), QSize(ExpandButton::kSize, ExpandButton::kSize));
    EXPECT_EQ(second.expandButton()->size(), first.expandButton()->size());
    EXPECT_EQ(second.checkBox()->x(), first.checkBox()->x());
    EXPECT_EQ(second.countBadge()->text(), "0 windows");
    // The placeholder takes no click.
    int pressed = 0;
    QObject::connect(second.expandButton(), &QAbstractButton::clicked, [&] { ++pressed; });
    test::click(second.expandButton());
    EXPECT_EQ(pressed, 0);
}

// Refreshes with an unchanged desktop must create nothing. Cards and rows go away only when their
// application or window does.
TEST_F(AppWindowListViewTest, CardsAndRowsAreKeptAcrossCatalogs) {
    test::click(card(SF::editor()).header()->expandButton());
    settle();
    QPointer<WindowItemRow> notes = &row(SF::editor(), SF::kNotes);
    // The counters also catch a card or row that was made and thrown away during a refresh, which
    // comparing pointers could miss.
    const int cardsMade = view->createdCardCount();
    const int rowsMade = card(SF::editor()).createdRowCount();
    for (int i = 0; i < 3; ++i) nextCatalog();
    EXPECT_EQ(view->createdCardCount(), cardsMade);
    EXPECT_EQ(card(SF::editor()).createdRowCount(), rowsMade);
    EXPECT_EQ(notes.data(), card(SF::editor()).row(SF::kNotes));
    // An application that leaves loses its card; the user's opening comes back with it.
    catalog.core.platform.desktop->removeApplication(SF::kEditorPID);
    for (std::uint32_t number : {SF::kBudget, SF::kNotes, SF::kDraft})
        catalog.core.platform.desktop->removeWindow(number);
    nextCatalog();
    EXPECT_EQ(view->card(SF::editor()), nullptr);
    // Editor returns with one window instead of three and is listed last, after the applications
    // that stayed.
    catalog.core.platform.app(SF::kEditorPID, "Editor", "org.example.Editor")
        .window(SF::kNotes, SF::kEditorPID, Rect{230, 10, 100, 80}, "Notes");
    nextCatalog();
    EXPECT_EQ(cards(), "Clock, Console, Console Beta, Editor+");
    // Each of the four applications now has one window, hence 4 windows.
    EXPECT_EQ(view->caption()->text(),
              "4 apps \u2022 4 windows ready. Expand an app to fine-tune the shared windows.");
}

TEST_F(AppWindowListViewTest, HeaderAndRowTexts) {
    test::click(card(SF::editor()).header()->expandButton());
    settle();
    AppHeaderRow* editor = card(SF::editor()).header();
    EXPECT_EQ(editor->nameLabel()->text(), "Editor");
    EXPECT_EQ(editor->subtitleLabel()->text(), "Currently active on screen");
    EXPECT_EQ(editor->countBadge()->text(), "3 windows");
    EXPECT_FALSE(editor->activeBadge()->isHidden());
    AppHeaderRow* clock = card(SF::clock()).header();
    // An application that is not active gets this hint in place of the activity text.
    EXPECT_EQ(clock->subtitleLabel()->text(), "Choose the whole app or expand for per-window control");
    EXPECT_EQ(clock->countBadge()->text(), "1 window");
    EXPECT_TRUE(clock->activeBadge()->isHidden());
    struct RowCase {
        std::uint32_t number;
        QString title, where;
        bool focused;
    };
    // Budget has the focus and Draft is off screen, so the three rows cover both badges in each of
    // their states.
    for (const auto& r : {RowCase{SF::kBudget, "Budget", "On Screen", true},
                          RowCase{SF::kNotes, "Notes", "On Screen", false},
                          RowCase{SF::kDraft, "Draft", "Off Screen", false}}) {
        WindowItemRow& shown = row(SF::editor(), r.number);
        EXPECT_EQ(shown.titleLabel()->text(), r.title);
        EXPECT_EQ(shown.screenBadge()->text(), r.where) << r.number;
        // The badge must be hidden exactly when the window is not focused.
        EXPECT_EQ(shown.focusedBadge()->isHidden(), !r.focused) << r.number;
    }
}

// The query belongs to the session and survives the view. Cards opened by hand belong to the view
// and are forgotten with it.
TEST_F(AppWindowListViewTest, ReopeningKeepsTheSearchButNotTheOpenedCards) {
    test::click(card(SF::clock()).header()->expandButton());
    typeText(view->searchField(), "o");
    settle();
    // Clock was opened by hand; the others are open only because the query matches them.
    ASSERT_EQ(cards(), "Editor+, Clock+, Console+, Console Beta+");
    // The popover closes and opens again: a new view over the same session.
    view = std::make_unique<AppWindowListView>(catalog.core.mainViewModel);
    view->show();
    settle();
    EXPECT_EQ(view->searchField()->text(), "o");
    pressBackspace(view->searchField(), 1);
    settle();
    // Clock is closed too, although it was opened by hand in the first view.
    EXPECT_EQ(cards(), "Editor, Clock, Console, Console Beta");
}

// The same fixture with the permission not granted, so the view opens on the prompt instead of the
// list.
class AppWindowListViewPromptTest : public AppWindowListViewTest {
  protected:
    AppWindowListViewPromptTest() : AppWindowListViewTest(false) {}
};

TEST_F(AppWindowListViewPromptTest, ThePromptReplacesTheListAndItsButtonsReachThePermission) {
    EXPECT_EQ(view->body(), view->permissionView());
    // The header stays usable.
    EXPECT_TRUE(view->searchField()->isEnabled());
    // A query must not replace the prompt with the list or the empty view.
    typeText(view->searchField(), "x");
    settle();
    EXPECT_EQ(view->body(), view->permissionView());

    test::click(view->permissionView()->settingsButton());
    // The opener records what it was asked to open, and the whole list is compared, so a second
    // opening would fail too.
    EXPECT_EQ(catalog.core.settingsOpener->openedAddresses(),
              std::vector<std::string>{std::string(PermissionManager::kScreenRecordingSettingsAddress)});

    // The answers are used in order: the first request is refused and the second granted. The
    // prompt must still be there after the refusal for the second click to work.
    catalog.core.permissionProbe->scriptRequestAnswer(false);
    catalog.core.permissionProbe->scriptRequestAnswer(true);
    test::click(view->permissionView()->requestButton());
    test::click(view->permissionView()->requestButton());
    settle();
    EXPECT_EQ(catalog.core.permissionProbe->requestCount(), 2);
    EXPECT_EQ(catalog.model().permissionState().get(), ScreenRecordingPermissionState::granted);
    // The list needs a catalog made after the grant, so time has to advance before the scroll area
    // can replace the prompt.
    nextCatalog();
    EXPECT_EQ(view->body(), view->scrollArea());
    // Removes the "x" typed while the prompt was showing, which would otherwise still filter the
    // list.
    pressBackspace(view->searchField(), 1);
    settle();
    EXPECT_EQ(cards(), "Editor, Clock, Console, Console Beta");
}

TEST(AppWindowListViewScreenshot, LightAndDark) {
    for (const bool dark : {false, true}) {
        SourceCatalogFixture catalog;
        catalog.model().setVisibilityMode(VisibilityMode::allowList);
        // Sets the rules directly on the model before the view exists. Editor becomes partial
        // through Notes and Clock is listed whole, so the picture shows both states.
        SourceListActions actions(catalog.model());
        actions.toggleWindow(catalog.window(SF::editor(), SF::kNotes), catalog.app(SF::editor()));
        actions.toggleApp(catalog.app(SF::clock()));
        AppWindowListView view(catalog.core.mainViewModel);
        view.setPalette(Theme::palette(dark));
        view.setAutoFillBackground(true);
        view.resize(AppWindowListView::kWidth, AppWindowListView::kHeight);
        view.show();
        // The fixture's settle() is not available in this plain test, so its rounds are repeated
        // here before the image is made.
        for (int i = 0; i < 6; ++i) {
            catalog.core.pump();
            test::processEvents();
        }
        const QString folder = QStringLiteral(QM_TEST_OUTPUT_DIR);
        QDir().mkpath(folder);
        const QImage image = test::grabImage(&view);
        // Stops here on a null image, since saving it or counting its pixels would tell nothing.
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(folder + (dark ? "/source_list_dark.png" : "/source_list_light.png")));
        // The window background of the palette, not a blank image.
        EXPECT_GT(test::countPixelsNear(image, Theme::color(ThemeColor::windowBackground, dark), 6),
                  image.width() * image.height() / 8);
    }
}

}  // namespace
}  // namespace qm
