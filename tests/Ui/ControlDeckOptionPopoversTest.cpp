/*
 * Drives the option popovers against a real core on the fake desktop and checks both directions
 * between a row and the model. A press goes to the view model and also runs the onSelect callback,
 * here a counter; a change in the model comes back as a moved mark or a new text. Rows, catalogs
 * and the state file need the fake clock to advance or settle before they are checked. The file's
 * bytes show whether a choice was saved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/SimpleDisplayPopover.h"
#include "ControlDeck/SimpleFramePopover.h"
#include "ControlDeck/SimpleInformationPopover.h"
#include "ControlDeck/SimpleModePopover.h"
#include "ControlDeck/SimpleOptionRow.h"
#include "ControlDeck/SimpleSelectionCard.h"
#include "Support/StatusText.h"
#include "Ui/ControlDeckFixture.h"

namespace qm {
namespace {

using test::click;
using test::ControlDeckFixture;
using test::CoreFixture;

// What the display popover shows at one moment. Listed and marked ids are kept apart so that a
// mark on two displays, or on none, shows up in a comparison.
struct Marks {
    bool noDisplay;
    std::vector<std::uint32_t> listed;
    std::vector<std::uint32_t> marked;
};

Marks marks(const SimpleDisplayPopover& popover) {
    Marks m{popover.noDisplayRow()->isSelected(), popover.listedDisplays(), {}};
    for (auto id : m.listed)
        if (popover.displayRow(id)->isSelected()) m.marked.push_back(id);
    return m;
}

TEST(ControlDeckOptionPopoversTest, DisplayRowsMarkTheSelectionAndFollowTheList) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(500);
    int selections = 0;
    // The counter stands for closing the popover. It must stay at 0 in this test, because marks
    // that follow a catalog are not a user's choice.
    SimpleDisplayPopover popover(f.core.mainViewModel, [&] { ++selections; });
    EXPECT_EQ(popover.card()->title(), QStringLiteral("Display"));
    EXPECT_EQ(popover.noDisplayRow()->title(), QStringLiteral("No Display"));
    EXPECT_EQ(popover.noDisplayRow()->subtitle(), QStringLiteral("Pause the output until a display is selected."));
    EXPECT_EQ(popover.displayRow(CoreFixture::kSide)->title(), QStringLiteral("Side"));
    EXPECT_EQ(popover.displayRow(CoreFixture::kSide)->subtitle(), QStringLiteral("300 x 200"));
    Marks m = marks(popover);
    EXPECT_FALSE(m.noDisplay);
    EXPECT_EQ(m.listed, (std::vector<std::uint32_t>{CoreFixture::kStudio, CoreFixture::kSide}));
    EXPECT_EQ(m.marked, std::vector<std::uint32_t>{CoreFixture::kStudio});

    // The selected display leaves the list while the popover is open: the next catalog picks the
    // first listed one, and the marks follow.
    f.core.platform.desktop->removeDisplay(CoreFixture::kStudio);
    f.advance(2000);
    m = marks(popover);
    EXPECT_EQ(m.listed, std::vector<std::uint32_t>{CoreFixture::kSide});
    EXPECT_EQ(m.marked, std::vector<std::uint32_t>{CoreFixture::kSide});

    // The permission goes: the catalog empties, only "No Display" is left and it is marked.
    f.core.permissionProbe->setGranted(false);
    // The probe and the published state change together, so that a later probe does not contradict
    // the state set here.
    f.core.permissionManager->state() = ScreenRecordingPermissionState::missing;
    f.advance(2500);
    m = marks(popover);
    EXPECT_TRUE(m.listed.empty());
    // The row is held to the model's selection and not to the empty list: it is marked exactly
    // when no id is selected.
    EXPECT_EQ(m.noDisplay, !f.model().selectedDisplayID().get().has_value());
    EXPECT_EQ(selections, 0);
}

TEST(ControlDeckOptionPopoversTest, NoDisplayClearsOnceAndIsNoChangeWhenNothingIsSelected) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(1000);
    int selections = 0;
    SimpleDisplayPopover popover(f.core.mainViewModel, [&] { ++selections; });
    f.settle();
    ASSERT_EQ(f.model().selectedDisplayID().get(), CoreFixture::kStudio);

    click(popover.noDisplayRow());
    EXPECT_EQ(selections, 1);
    // The model has changed as soon as the press returns; the stream status and the file are
    // checked after the clock has run.
    EXPECT_FALSE(f.model().selectedDisplayID().get());
    f.advance(400);
    EXPECT_EQ(f.model().streamStatus().get(), StreamStatus::blank(OutputBlankReason::noDisplaySelected));
    // The file must exist before its bytes are kept, or the later comparison could hold between
    // two absent files.
    ASSERT_TRUE(f.core.readStateFile());
    const auto saved = f.core.stateFileBytes();
    EXPECT_TRUE(popover.noDisplayRow()->isSelected());

    // A second press on the chosen row still runs onSelect, which takes the count to 2, but leaves
    // the file byte for byte the same.
    click(popover.noDisplayRow());
    f.advance(400);
    EXPECT_EQ(selections, 2) << "onSelect runs after every press";
    EXPECT_EQ(f.core.stateFileBytes(), saved) << "no save for no change";

    // The choice holds over further catalogs until a display is picked.
    f.advance(4000);
    // A catalog picks the first listed display when the selected one disappears. A deliberate
    // choice of none must be told apart from that, or the output would resume by itself.
    EXPECT_FALSE(f.model().selectedDisplayID().get());
    click(popover.displayRow(CoreFixture::kSide));
    f.settle();
    EXPECT_EQ(f.model().selectedDisplayID().get(), CoreFixture::kSide);
    EXPECT_EQ(selections, 3);
}

TEST(ControlDeckOptionPopoversTest, ModeAndFrameRowsApplyTheirValueAndAlwaysCloseThePopover) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(1000);
    // Both popovers share one counter, so each pair of presses adds two.
    int selections = 0;
    SimpleModePopover mode(f.core.mainViewModel, [&] { ++selections; });
    SimpleFramePopover frame(f.core.mainViewModel, [&] { ++selections; });
    EXPECT_EQ(mode.card()->title(), QStringLiteral("Visibility Mode"));
    EXPECT_EQ(frame.card()->title(), QStringLiteral("Frame Style"));
    EXPECT_EQ(mode.row(VisibilityMode::blockList)->subtitle(),
              QStringLiteral("Everything on the selected display appears except checked apps and windows."));
    EXPECT_EQ(frame.row(OutputFrameMode::dynamic)->subtitle(),
              QStringLiteral("Automatically crop the output to the outer bounds of the shared windows on the selected display."));
    EXPECT_TRUE(mode.row(VisibilityMode::allowList)->isSelected());
    EXPECT_TRUE(frame.row(OutputFrameMode::screen)->isSelected());
    const auto saved = f.core.stateFileBytes();

    click(mode.row(VisibilityMode::allowList));
    click(frame.row(OutputFrameMode::screen));
    f.advance(400);
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(f.core.stateFileBytes(), saved) << "the chosen value again changes nothing";

    click(mode.row(VisibilityMode::blockList));
    click(frame.row(OutputFrameMode::dynamic));
    f.advance(400);
    EXPECT_EQ(selections, 4);
    EXPECT_EQ(f.model().policy()->mode, VisibilityMode::blockList);
    EXPECT_EQ(f.model().outputFrameMode().get(), OutputFrameMode::dynamic);
    EXPECT_TRUE(mode.row(VisibilityMode::blockList)->isSelected());
    EXPECT_FALSE(mode.row(VisibilityMode::allowList)->isSelected());
    EXPECT_TRUE(frame.row(OutputFrameMode::dynamic)->isSelected());
    EXPECT_NE(f.core.stateFileBytes(), saved);
}

TEST(ControlDeckOptionPopoversTest, InformationRowsAndSentencesFollowTheSession) {
    // Display 9 is there from the start but not selected, so row 2 first reads Studio.
    ControlDeckFixture f(false, [](CoreFixture& core) {
        core.platform.display(9, Rect{0, 300, 640, 400}, 1, "A Display Whose Name Is Far Too Long For One Line");
    });
    f.model().start();
    f.advance(1000);
    SimpleInformationPopover popover(f.core.mainViewModel);
    popover.setFixedWidth(332);
    // The height depends on how the texts wrap at 332, so it is computed for that width.
    popover.resize(332, popover.heightForWidth(332));
    popover.show();
    // Rows are indexed from 0 in this order: content, mode, display, frame, background, source,
    // rules, status.
    auto rows = [&] {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < 8; ++i) texts.push_back(popover.valueLabel(i)->text().toStdString());
        return texts;
    };
    // The four sentences explain content, mode, frame and background in that order, so sentence 2
    // belongs to row 3 and sentence 3 to row 4.
    auto sentences = [&] {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < 4; ++i) texts.push_back(popover.explanationLabel(i)->text().toStdString());
        return texts;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"Sanitized Windows", "Allow List", "Studio", "Screen", "Black",
                                                f.model().sourceSummary(), "0 rules",
                                                "Nothing Is Currently Selected to Share"}));

    f.model().setOutputContentMode(OutputContentMode::fullDesktop);
    f.model().setCanvasBackgroundMode(CanvasBackgroundMode::white);
    f.advance(400);
    EXPECT_EQ(rows()[0], "Full Desktop");
    EXPECT_EQ(rows()[4], "White");
    EXPECT_EQ(sentences()[0],
              "Share the full selected display while still excluding Quillomere windows from the output.");
    EXPECT_EQ(sentences()[3], "Use a white canvas behind isolated windows.");

    f.model().setCanvasBackgroundMode(CanvasBackgroundMode::customImage);
    f.model().setVisibilityMode(VisibilityMode::blockList);
    f.model().setOutputFrameMode(OutputFrameMode::dynamic);
    // The flag is set directly, so a capture update is scheduled by hand before the clock runs and
    // the status row turns to blank.
    f.model().isPanicHidden() = true;
    f.model().scheduleCaptureUpdate();
    f.advance(400);
    EXPECT_EQ(rows()[1], "Block List");
    EXPECT_EQ(rows()[3], "Dynamic");
    EXPECT_EQ(rows()[4], "Image \u2022 Not Selected");
    EXPECT_EQ(rows()[7], "Quillomere Output Is Blank");
    EXPECT_EQ(sentences(), (std::vector<std::string>{
                               "Share the full selected display while still excluding Quillomere windows from the output.",
                               "Everything on the selected display appears except checked apps and windows.",
                               "Automatically crop the output to the outer bounds of the shared windows on the selected display.",
                               "Place the isolated windows over a custom image that you choose."}));

    // A long display name wraps whole; it is not cut as on the tile.
    f.model().selectDisplay(9);
    f.settle();
    ElidedLabel* display = popover.valueLabel(2);
    EXPECT_EQ(display->text(), QStringLiteral("A Display Whose Name Is Far Too Long For One Line"));
    // The longer name takes more lines than Studio did, so the height is computed again, and
    // settle lets the layout give the label the width used below.
    popover.resize(332, popover.heightForWidth(332));
    f.settle();
    EXPECT_GT(display->displayedLines(display->width()).size(), 1);
    EXPECT_FALSE(display->isElided(display->width()));
}

}  // namespace
}  // namespace qm
