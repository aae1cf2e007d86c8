/*
 * Drives a real SimplePresetPopover over a started core with synthetic clicks, key events and
 * triggered actions, then checks both the widgets and the view model behind them. StartedCore
 * prepares the core, and the fixture opens one popover on it for each test. Tests alternate an
 * action with settle(), which lets changes travel from widget to model and back before anything is
 * checked. Cards are looked up by title through the model's preset list, so a lookup after a
 * rename or deletion sees the new state. The screenshot test builds its own core and popover for
 * each theme and saves an image of each.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>

#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/Theme.h"
#include "ControlDeck/MenuIconButton.h"
#include "ControlDeck/MetadataBadgeView.h"
#include "ControlDeck/PresetNameEditor.h"
#include "ControlDeck/SimplePresetPopover.h"
#include "Support/CoreFixture.h"
#include "Ui/ControlDeckTestSupport.h"

namespace qm {
namespace {

using test::CoreFixture;

// Sends one key press for each character directly to the field. The key code is 0 because a line
// edit inserts the event's text, not its code. sendEvent delivers before it returns, so the event
// can live on the stack.
void typeText(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// Replaces the field's text as a user would: select everything, then type.
void retype(QLineEdit* field, const QString& text) {
    // The first typed character replaces the selection. With an empty text nothing is typed, so
    // the old text would stay.
    field->selectAll();
    typeText(field, text);
}

// Finds a button by its exact text. The result is null when no text matches or the match is not a
// QPushButton, and the tests that click the result don't check for that.
QPushButton* alertButton(QMessageBox* alert, const QString& text) {
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == text) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// A core with a sample desktop, composed, started and pumped once. The order matters: the desktop
// is filled before compose(), and mainViewModel is used only after it.
struct StartedCore {
    StartedCore() {
        core.addSampleDesktop();
        core.compose();
        core.mainViewModel->start();
        core.pump();
    }
    CoreFixture core;
};

// StartedCore is a base class, not a member, so the core is ready before the constructor body
// calls open() and is destroyed after the popover.
class SimplePresetPopoverTest : public ::testing::Test, protected StartedCore {
  protected:
    SimplePresetPopoverTest() { open(); }
    ~SimplePresetPopoverTest() override { popover.reset(); }

    // Shows the popover as the active window. Without activation no child could hold keyboard
    // focus, and the hasFocus() checks would fail.
    void open() {
        popover = std::make_unique<SimplePresetPopover>(core.mainViewModel);
        popover->resize(SimplePresetPopover::kWidth, 560);
        popover->show();
        QApplication::setActiveWindow(popover.get());
        settle();
    }
    // Alternates core deliveries with Qt events, since each side can cause work for the other. The
    // six rounds are a fixed number: nothing here checks that both queues are empty.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            core.pump();
            test::processEvents();
        }
    }
    MainViewModel& model() { return *core.mainViewModel; }
    // Searches built-in and custom presets alike, and the comparison is case-sensitive. An unknown
    // title records a failure and gives an empty id.
    std::string idOf(const std::string& title) {
        for (const auto& preset : model().presets().get())
            if (preset.title == title) return preset.id;
        ADD_FAILURE() << "no preset " << title;
        return {};
    }
    // Throws instead of asserting, because gtest's ASSERT macros need a function that returns
    // void. The exception ends the test before a null card is used.
    PresetCardView& card(const std::string& title) {
        PresetCardView* found = popover->card(idOf(title));
        if (!found) throw std::runtime_error("no card " + title);
        return *found;
    }
    QString note() { return popover->editor()->noteLabel()->text(); }

    std::unique_ptr<SimplePresetPopover> popover;
};

// Follows one preset from the button to its card. With no custom presets the custom section is
// hidden and only the two built-in cards show.
TEST_F(SimplePresetPopoverTest, CreatingAPresetFromNewPresetToItsCard) {
    EXPECT_TRUE(popover->customSection()->isHidden());
    EXPECT_FALSE(popover->builtInSection()->isHidden());
    EXPECT_EQ(popover->builtInCardIDs(), (std::vector<std::string>{"presentation", "meeting"}));
    EXPECT_TRUE(popover->editor()->isHidden());
    // isVisibleTo() asks about the button relative to its card, so the state of the windows around
    // the card does not affect the answer.
    for (const char* title : {"Presentation", "Meeting"}) {
        EXPECT_FALSE(card(title).reorderButton()->isVisibleTo(&card(title))) << title;
        EXPECT_FALSE(card(title).actionsButton()->isVisibleTo(&card(title))) << title;
    }

    test::click(popover->newPresetButton());
    settle();
    ASSERT_FALSE(popover->editor()->isHidden());
    EXPECT_EQ(popover->editor()->titleLabel()->text(), "Create Custom Preset");
    // The editor opens with an empty field and already reports it as an error, before anything is
    // typed.
    EXPECT_EQ(note(), "Preset name cannot be empty.");
    EXPECT_TRUE(popover->editor()->showsError());
    EXPECT_FALSE(popover->editor()->commitButton()->isEnabled());
    EXPECT_EQ(popover->editor()->commitButton()->text(), "Create");
    EXPECT_TRUE(popover->editor()->nameField()->hasFocus());
    // Return on a refused name does nothing.
    test::pressKey(popover->editor()->nameField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(model().customPresets().empty());

    typeText(popover->editor()->nameField(), QStringLiteral("Demo"));
    settle();
    EXPECT_FALSE(popover->editor()->showsError());
    // Once the name is accepted, the label that held the error shows the general hint instead.
    EXPECT_EQ(note(), "Create a reusable preset, then use Save Current on any preset card to store the active "
                      "Quillomere setup.");
    EXPECT_TRUE(popover->editor()->commitButton()->isEnabled());
    // The same key that was ignored for the empty name now commits, without a click on Create.
    test::pressKey(popover->editor()->nameField(), Qt::Key_Return);
    settle();

    EXPECT_TRUE(popover->editor()->isHidden());
    EXPECT_FALSE(popover->customSection()->isHidden());
    EXPECT_EQ(popover->customCount()->text(), "1");
    PresetCardView& demo = card("Demo");
    EXPECT_EQ(demo.titleLabel()->text(), "Demo");
    EXPECT_EQ(demo.kindBadge()->text(), "Custom");
    EXPECT_EQ(demo.contentBadge()->text(), "Sanitized");
    EXPECT_EQ(demo.frameBadge()->text(), "Screen");
    EXPECT_TRUE(demo.activeBadge()->isHidden());
    EXPECT_EQ(demo.statusLabel()->text(), "Custom preset slot ready");
    // There is nothing to reset yet: the preset has a name but no saved setup.
    EXPECT_FALSE(demo.resetButton()->isEnabled());
    EXPECT_TRUE(demo.reorderButton()->isVisibleTo(&demo));
    EXPECT_TRUE(demo.actionsButton()->isVisibleTo(&demo));
    // A single custom preset has no neighbour to change places with, so both moves are disabled.
    EXPECT_FALSE(demo.moveUpAction()->isEnabled());
    EXPECT_FALSE(demo.moveDownAction()->isEnabled());
}

TEST_F(SimplePresetPopoverTest, RenamingThroughTheActionsMenu) {
    ASSERT_TRUE(model().createCustomPreset("Demo"));
    ASSERT_TRUE(model().createCustomPreset("Review"));
    settle();
    card("Demo").renameAction()->trigger();
    settle();
    // The pointer is taken once and used for both renames below, so it relies on the editor
    // keeping the same field when it closes and opens again.
    QLineEdit* field = popover->editor()->nameField();
    EXPECT_EQ(popover->editor()->titleLabel()->text(), "Rename Preset");
    EXPECT_EQ(field->text(), "Demo");
    EXPECT_EQ(popover->editor()->commitButton()->text(), "Save Name");
    // "review" collides with "Review", so names are compared without regard to case.
    retype(field, QStringLiteral("review"));
    settle();
    EXPECT_EQ(note(), "A preset with this name already exists.");
    EXPECT_FALSE(popover->editor()->commitButton()->isEnabled());
    // A refresh while typing keeps the text and the focus.
    core.advance(2100);
    settle();
    EXPECT_EQ(field->text(), "review");
    EXPECT_TRUE(field->hasFocus());
    // "DEMO" differs from the preset's own name only in case and is accepted, so the duplicate
    // check leaves out the preset being renamed.
    retype(field, QStringLiteral("DEMO"));
    settle();
    EXPECT_TRUE(popover->editor()->commitButton()->isEnabled());
    test::click(popover->editor()->commitButton());
    settle();
    EXPECT_TRUE(popover->editor()->isHidden());
    EXPECT_EQ(card("DEMO").titleLabel()->text(), "DEMO");
    // Cancel closes without renaming.
    card("Review").renameAction()->trigger();
    settle();
    retype(field, QStringLiteral("Other"));
    test::click(popover->editor()->cancelButton());
    settle();
    EXPECT_TRUE(popover->editor()->isHidden());
    // "Review" was created last, so it is at the back of the list. The typed "Other" must not have
    // reached it.
    EXPECT_EQ(model().customPresets().back().title, "Review");
}

TEST_F(SimplePresetPopoverTest, TheDeleteAlertCancelsOrDeletesThePresetItNamed) {
    ASSERT_TRUE(model().createCustomPreset("Demo"));
    ASSERT_TRUE(model().createCustomPreset("Review"));
    settle();
    // Opens the editor on the preset that is about to be deleted, so that the last part can check
    // that the deletion closes it.
    card("Demo").renameAction()->trigger();
    settle();

    card("Demo").deleteAction()->trigger();
    // QPointer becomes null when the box is destroyed, which is how the checks after settle() see
    // that it is gone. The box must exist as soon as the action has been triggered.
    QPointer<QMessageBox> alert = popover->deletionAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), "Delete Preset?");
    EXPECT_EQ(alert->informativeText(),
              "This only removes the custom preset. It does not change the current Quillomere session.");
    // Escape must do the same as Cancel, never delete.
    EXPECT_EQ(alert->escapeButton(), alertButton(alert, "Cancel"));
    alertButton(alert, "Cancel")->click();
    settle();
    EXPECT_FALSE(alert);
    EXPECT_EQ(model().customPresets().size(), 2u);
    EXPECT_EQ(popover->state().pendingDeletion(), std::nullopt);

    // The box's own dismissal reaches the popover before the click of Delete does: the preset is
    // still deleted, and the editor renaming it closes.
    card("Demo").deleteAction()->trigger();
    // Fetched again because the first box was destroyed and its pointer is now null.
    alert = popover->deletionAlert();
    ASSERT_TRUE(alert);
    alertButton(alert, "Delete")->click();
    settle();
    EXPECT_FALSE(alert);
    ASSERT_EQ(model().customPresets().size(), 1u);
    EXPECT_EQ(model().customPresets().front().title, "Review");
    EXPECT_EQ(popover->customCardIDs(), std::vector<std::string>{idOf("Review")});
    EXPECT_TRUE(popover->editor()->isHidden());
    EXPECT_EQ(popover->state().pendingDeletion(), std::nullopt);
}

TEST_F(SimplePresetPopoverTest, SaveCurrentApplyResetAndTheActiveBadge) {
    // Saving into a slot also makes that preset the active one; Apply is not clicked.
    test::click(card("Meeting").saveButton());
    settle();
    PresetCardView& meeting = card("Meeting");
    // The age is 0 seconds because the test's wall clock moves only when it is advanced.
    EXPECT_EQ(meeting.statusLabel()->text(), "Saved 0 seconds ago");
    EXPECT_FALSE(meeting.activeBadge()->isHidden());
    EXPECT_TRUE(meeting.resetButton()->isEnabled());

    // Changing the mode hides the badge, yet the active id stays "meeting". The badge therefore
    // needs both the id and a setup equal to the saved one; restoring allowList brings it back.
    model().setVisibilityMode(VisibilityMode::blockList);
    settle();
    EXPECT_TRUE(meeting.activeBadge()->isHidden());
    EXPECT_EQ(model().activePresetID().get(), std::optional<std::string>("meeting"));
    model().setVisibilityMode(VisibilityMode::allowList);
    settle();
    EXPECT_FALSE(meeting.activeBadge()->isHidden());

    test::click(card("Presentation").applyButton());
    settle();
    EXPECT_EQ(model().activePresetID().get(), std::optional<std::string>("presentation"));
    EXPECT_FALSE(card("Presentation").activeBadge()->isHidden());  // the empty preset equals this state
    EXPECT_TRUE(meeting.activeBadge()->isHidden());

    core.wallClock->advance(std::chrono::seconds(3 * 3600));
    model().setOutputFrameMode(OutputFrameMode::dynamic);  // any change makes the popover read the time again
    settle();
    EXPECT_EQ(meeting.statusLabel()->text(), "Saved 3 hours ago");
    // Reset drops the saved setup, so the slot returns to its unused text and the button disables
    // itself.
    test::click(meeting.resetButton());
    settle();
    EXPECT_EQ(meeting.statusLabel()->text(), "Built-in preset slot ready");
    EXPECT_FALSE(meeting.resetButton()->isEnabled());
}

TEST_F(SimplePresetPopoverTest, ReorderingKeepsTheCardsAndFollowsTheEnableRules) {
    ASSERT_TRUE(model().createCustomPreset("Demo"));
    ASSERT_TRUE(model().createCustomPreset("Review"));
    settle();
    // Taken before the move. If reordering rebuilt the cards, these pointers would no longer equal
    // the ones the popover returns afterwards.
    QPointer<PresetCardView> demo = &card("Demo");
    QPointer<PresetCardView> review = &card("Review");
    // The first card cannot move up and the last cannot move down. After the move the rules follow
    // the new positions, so Demo's two actions swap state.
    EXPECT_FALSE(demo->moveUpAction()->isEnabled());
    EXPECT_TRUE(demo->moveDownAction()->isEnabled());
    EXPECT_TRUE(review->moveUpAction()->isEnabled());
    EXPECT_FALSE(review->moveDownAction()->isEnabled());
    demo->moveDownAction()->trigger();
    settle();
    EXPECT_EQ(popover->customCardIDs(), (std::vector<std::string>{idOf("Review"), idOf("Demo")}));
    EXPECT_EQ(demo.data(), popover->card(idOf("Demo")));
    EXPECT_EQ(review.data(), popover->card(idOf("Review")));
    EXPECT_TRUE(demo->moveUpAction()->isEnabled());
    EXPECT_FALSE(demo->moveDownAction()->isEnabled());
}

TEST(SimplePresetPopoverScreenshot, EditorOpenLightAndDark) {
    for (const bool dark : {false, true}) {
        // Declared before the popover, so the core outlives it. Each pass starts from a new core,
        // so the two images differ only in theme.
        StartedCore started;
        MainViewModel& model = *started.core.mainViewModel;
        ASSERT_TRUE(model.createCustomPreset("Design Review"));
        // Gives the last built-in card a saved setup, so the picture shows used and unused slots
        // together.
        model.savePreset(model.builtInPresets().back().id);
        SimplePresetPopover popover(started.core.mainViewModel);
        popover.setPalette(Theme::palette(dark));
        popover.setAutoFillBackground(true);
        popover.resize(SimplePresetPopover::kWidth, 560);
        popover.show();
        test::click(popover.newPresetButton());
        // Lets the click open the editor before the name is typed. The second loop lets the editor
        // take up the name before the image is made.
        for (int i = 0; i < 6; ++i) {
            started.core.pump();
            test::processEvents();
        }
        typeText(popover.editor()->nameField(), QStringLiteral("Standup"));
        for (int i = 0; i < 6; ++i) {
            started.core.pump();
            test::processEvents();
        }
        ASSERT_FALSE(popover.editor()->isHidden());
        const QString folder = QStringLiteral(QM_TEST_OUTPUT_DIR);
        QDir().mkpath(folder);
        const QImage image = test::grabImage(&popover);
        EXPECT_TRUE(image.save(folder + (dark ? "/presets_popover_dark.png" : "/presets_popover_light.png")));
        // More than one pixel in eight must be near the theme's background. An image of 400 by
        // 560, for example, would need over 28000, which a blank image of another colour fails.
        EXPECT_GT(test::countPixelsNear(image, Theme::color(ThemeColor::windowBackground, dark), 6),
                  image.width() * image.height() / 8);
    }
}

}  // namespace
}  // namespace qm
