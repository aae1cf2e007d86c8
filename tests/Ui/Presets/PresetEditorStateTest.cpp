/*
 * Runs the preset editor's state against a started session and compares the outcome with an
 * expected list of text lines. Each case gets a new Popover, acts on the editor state, the model
 * or both, and is then summed up by snapshot: the editor first, then the custom cards in order,
 * then the built-in ones. Because the whole list is compared, a case also fails when an action
 * disturbs a card it should have left alone. Checks inside an action cover what the lines can't
 * show, such as the result of a commit or the pending deletion.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlDeck/PresetCardContent.h"
#include "ControlDeck/PresetEditorState.h"
#include "Support/CoreFixture.h"

namespace qm {
namespace {

using test::CoreFixture;
using Mode = PresetEditorState::Mode;

// The expected texts are written out here and not taken from the code under test, so a change of
// wording there shows up as a failure.
const std::string kEmpty = "Preset name cannot be empty.";
const std::string kTooLong = "Preset name must stay under 32 characters.";
const std::string kTaken = "A preset with this name already exists.";
const std::string kLimit = "You have reached the maximum limit of 2 custom presets.";
const std::string kCreateHelp =
    "Create a reusable preset, then use Save Current on any preset card to store the active Quillomere setup.";
const std::string kRenameHelp =
    "Only the custom preset name changes here. Use Save Current to update its stored sharing rules.";

// Repeats the piece as bytes with nothing between; a count of zero gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// The sample desktop on the studio display, started.
struct StartedCore {
    // The desktop is in place before the core is composed and started, and the pump then runs work
    // that is waiting in the loop.
    StartedCore() {
        core.addSampleDesktop();
        core.compose();
        core.mainViewModel->start();
        core.pump();
    }
    CoreFixture core;
};

// The popover's state over that session.
struct Popover : StartedCore {
    MainViewModel& model() { return *core.mainViewModel; }
    // The title must match exactly, capitals included. A missing title is recorded as a failure
    // and gives an empty id, so the case runs on to its comparison.
    std::string idOf(const std::string& title) {
        for (const auto& preset : model().presets().get())
            if (preset.title == title) return preset.id;
        ADD_FAILURE() << "no preset " << title;
        return {};
    }
    // Throws where idOf only records a failure, because there is no preset to refer to. Callers
    // hand the result straight to a call and don't keep it, since creating or deleting presets
    // changes the list it was found in.
    const SharePreset& preset(const std::string& title) {
        for (const auto& p : model().presets().get())
            if (p.title == title) return p;
        throw std::runtime_error("no preset " + title);
    }
    // Goes through the editor as a user would, so any draft or rename in progress is replaced and
    // the editor ends up closed. A failed assertion leaves only this function; the case that
    // called it goes on.
    void create(const std::string& title) {
        state.resetEditor(true);
        state.setDraftTitle(title);
        ASSERT_TRUE(state.commitDraft()) << title;
    }
    // Asks for the deletion and answers the alert as it opened it.
    void deleteWithAlert(const std::string& title) {
        // The id is read while the request is pending and handed back, since confirmDeletion works
        // from the id it is given.
        state.requestDeletion(preset(title));
        state.confirmDeletion(state.pendingDeletion()->id);
    }

    // The editor, then one line per card: badges, status and the enabled controls.
    std::vector<std::string> snapshot() {
        // With an untouched session the result is "closed" followed by the two built-in cards.
        std::vector<std::string> lines;
        std::string editor;
        switch (state.mode()) {
            case Mode::closed: editor = "closed"; break;
            case Mode::creating: editor = "creating"; break;
            case Mode::renaming: editor = "renaming"; break;
        }
        if (state.isEditorVisible()) {
            // An invalid draft shows its message after "! " in place of the help text, so an empty
            // new name reads "creating '' ! Preset name cannot be empty."
            const auto message = state.validationMessage();
            editor += " '" + state.draftTitle() + "' " + (message ? "! " + *message : state.helpText());
        }
        lines.push_back(editor);
        // Kept apart from the full list because each card is also given the custom presets alone:
        // moving up or down concerns only their order, and the last custom card can't move down
        // past a built-in one.
        const auto customs = model().customPresets();
        std::vector<SharePreset> all = customs;
        for (auto& builtIn : model().builtInPresets()) all.push_back(builtIn);
        for (const auto& preset : all) {
            // The time comes from the core's own clock, which a case can move, so "Saved 5 minutes
            // ago" does not depend on how fast the test runs.
            const auto card = PresetCardContent::make(preset, model(), customs, core.wallClock->now());
            std::string line = card.title + " [" + card.kindBadge + " " + card.contentBadge + " " + card.frameBadge +
                               (card.isActive ? " Active" : "") + "] " + card.status +
                               (card.canReset ? " reset+" : " reset-");
            // Built-in cards have no place to move to, so their lines end at the reset mark.
            if (card.isCustom) line += std::string(card.canMoveUp ? " up+" : " up-") + (card.canMoveDown ? " down+" : " down-");
            lines.push_back(line);
        }
        return lines;
    }

    // Built from the view model in the base class, which C++ constructs before this member and
    // destroys after it. Moving the core into this struct below the state would break that order.
    PresetEditorState state{*core.mainViewModel};
};

// The cards of built-in presets with nothing saved in them. Cases reuse these lines to show that
// an action left the built-in presets alone.
const std::string kPresentation = "Presentation [Default Sanitized Screen] Built-in preset slot ready reset-";
const std::string kMeeting = "Meeting [Default Sanitized Screen] Built-in preset slot ready reset-";

TEST(PresetEditorStateTest, EdgeCases) {
    struct Case {
        const char* label;
        std::function<void(Popover&)> act;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"the creating editor opens refusing the empty name",
         [](Popover& p) { p.state.resetEditor(true); },
         {"creating '' ! " + kEmpty, kPresentation, kMeeting}},
        {"a typed valid name shows the help text",
         [](Popover& p) {
             p.state.resetEditor(true);
             p.state.setDraftTitle("Demo");
         },
         {"creating 'Demo' " + kCreateHelp, kPresentation, kMeeting}},
        {"create: listed first, trimmed, never saved, nothing to reset",
         [](Popover& p) { p.create("  Demo  "); },
         {"closed", "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down-", kPresentation,
          kMeeting}},
        {"a second custom preset goes last among the custom ones",
         [](Popover& p) {
             p.create("Demo");
             p.create("Review");
         },
         {"closed", "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down+",
          "Review [Custom Sanitized Screen] Custom preset slot ready reset- up+ down-", kPresentation, kMeeting}},
        {"move down swaps the two",
         [](Popover& p) {
             p.create("Demo");
             p.create("Review");
             // The second argument is the direction: true moves the preset down, so Demo ends up
             // after Review and the marks for up and down change places.
             p.model().moveCustomPreset(p.idOf("Demo"), true);
         },
         {"closed", "Review [Custom Sanitized Screen] Custom preset slot ready reset- up- down+",
          "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up+ down-", kPresentation, kMeeting}},
        {"a duplicate in other capitals and accents is refused and the editor stays",
         [](Popover& p) {
             p.state.resetEditor(true);
             // Differs from "Presentation" in capitals, an accent and outer spaces, and still
             // counts as the same name. The refused draft keeps its spaces, as the expected line
             // shows; only a successful commit stores the trimmed title.
             p.state.setDraftTitle(" PRÉSENTATION ");
             EXPECT_FALSE(p.state.commitDraft());
         },
         {"creating ' PRÉSENTATION ' ! " + kTaken, kPresentation, kMeeting}},
        {"32 characters the user sees pass",
         [](Popover& p) {
             p.state.resetEditor(true);
             // Each piece is the letter e followed by a combining accent: three bytes and two code
             // points, but one character on screen. The 32 pieces make 96 bytes and 64 code
             // points, so a limit counted in either of those would wrongly refuse this name.
             p.state.setDraftTitle(repeated("e\xCC\x81", 32));
         },
         {"creating '" + repeated("e\xCC\x81", 32) + "' " + kCreateHelp, kPresentation, kMeeting}},
        {"33 are refused",
         [](Popover& p) {
             p.state.resetEditor(true);
             // One more visible character than in the case above, which puts the edge between 32
             // and 33.
             p.state.setDraftTitle(repeated("e\xCC\x81", 33));
             EXPECT_FALSE(p.state.commitDraft());
         },
         {"creating '" + repeated("e\xCC\x81", 33) + "' ! " + kTooLong, kPresentation, kMeeting}},
        {"a third custom preset is refused at the limit",
         [](Popover& p) {
             p.create("Demo");
             p.create("Review");
             p.state.resetEditor(true);
             // The name itself is fine, so the message can come only from the number of presets,
             // which is already two.
             p.state.setDraftTitle("Third");
             EXPECT_FALSE(p.state.commitDraft());
         },
         {"creating 'Third' ! " + kLimit, "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down+",
          "Review [Custom Sanitized Screen] Custom preset slot ready reset- up+ down-", kPresentation, kMeeting}},
        {"at the limit a duplicate is reported before the limit",
         [](Popover& p) {
             p.create("Demo");
             p.create("Review");
             p.state.resetEditor(true);
             // Both rules are broken here, the taken name and the full list, and only the first is
             // shown.
             p.state.setDraftTitle("demo");
         },
         {"creating 'demo' ! " + kTaken, "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down+",
          "Review [Custom Sanitized Screen] Custom preset slot ready reset- up+ down-", kPresentation, kMeeting}},
        {"renaming starts from the title; its own title in other capitals is accepted",
         [](Popover& p) {
             p.create("Demo");
             p.create("Review");
             p.state.beginRename(p.preset("Demo"));
             EXPECT_EQ(p.state.draftTitle(), "Demo");
             EXPECT_EQ(p.state.validationMessage(), std::nullopt);  // the limit is not tested on a rename
             // The preset being renamed is left out of the search for duplicates; otherwise a
             // change of capitals alone would clash with its own old title.
             p.state.setDraftTitle("DEMO");
             EXPECT_TRUE(p.state.commitDraft());
         },
         {"closed", "DEMO [Custom Sanitized Screen] Custom preset slot ready reset- up- down+",
          "Review [Custom Sanitized Screen] Custom preset slot ready reset- up+ down-", kPresentation, kMeeting}},
        {"renaming to another preset's title, a built-in one too, is refused",
         [](Popover& p) {
             p.create("Demo");
             p.state.beginRename(p.preset("Demo"));
             // Built-in titles count as taken as well, and again without regard to capitals.
             p.state.setDraftTitle("meeting");
             EXPECT_FALSE(p.state.commitDraft());
         },
         {"renaming 'meeting' ! " + kTaken, "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down-",
          kPresentation, kMeeting}},
        {"a rename the model refuses leaves the editor open with its text",
         [](Popover& p) {
             p.create("Demo");
             p.state.beginRename(p.preset("Demo"));
             p.state.setDraftTitle("Gone");
             // Deletes through the model, behind the editor's back, so the rename still points to
             // a preset that is gone. The draft is valid, which is why the expected line has the
             // help text and no message, yet the commit fails.
             p.model().deletePreset(p.idOf("Demo"));
             EXPECT_FALSE(p.state.commitDraft());
         },
         {"renaming 'Gone' " + kRenameHelp, kPresentation, kMeeting}},
        {"New Preset replaces a rename with an empty name",
         [](Popover& p) {
             p.create("Demo");
             p.state.beginRename(p.preset("Demo"));
             // Drops the rename without applying it: the draft is emptied and the card keeps the
             // title Demo.
             p.state.resetEditor(true);
         },
         {"creating '' ! " + kEmpty, "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down-",
          kPresentation, kMeeting}},
        {"Save Current stores the setup, dates it and makes the preset active",
         [](Popover& p) {
             // Set before the save, because the preset stores the setup as it is at that moment.
             // Meeting then reads Dynamic while Presentation stays at Screen.
             p.model().setOutputFrameMode(OutputFrameMode::dynamic);
             p.model().savePreset(p.idOf("Meeting"));
             // That is 310 seconds, and the status drops the odd ten seconds and says 5 minutes.
             p.core.wallClock->advance(std::chrono::seconds(5 * 60 + 10));
         },
         {"closed", kPresentation, "Meeting [Default Sanitized Dynamic Active] Saved 5 minutes ago reset+"}},
        {"a change removes the active badge, the active preset stays",
         [](Popover& p) {
             p.model().savePreset(p.idOf("Meeting"));
             // The badge needs two things: this preset is the active one, and the current setup
             // equals what it stored. The change breaks only the second, so the id checked below
             // is still Meeting's.
             p.model().setVisibilityMode(VisibilityMode::blockList);
             EXPECT_EQ(p.model().activePresetID().get(), p.idOf("Meeting"));
         },
         {"closed", kPresentation, "Meeting [Default Sanitized Screen] Saved 0 seconds ago reset+"}},
        {"undoing the change brings the badge back",
         [](Popover& p) {
             p.model().savePreset(p.idOf("Meeting"));
             p.model().setVisibilityMode(VisibilityMode::blockList);
             // Returns to the mode the session had when Meeting was saved. The badge comes back
             // without another save, since it follows from comparing the setups.
             p.model().setVisibilityMode(VisibilityMode::allowList);
         },
         {"closed", kPresentation, "Meeting [Default Sanitized Screen Active] Saved 0 seconds ago reset+"}},
        {"Reset returns a saved preset to its empty slot",
         [](Popover& p) {
             p.model().setOutputFrameMode(OutputFrameMode::dynamic);
             p.model().savePreset(p.idOf("Meeting"));
             // The slot loses its date, its reset mark and its active badge. The card also goes
             // back to Screen, although the session itself was switched to dynamic and not
             // switched back.
             p.model().resetPreset(p.idOf("Meeting"));
         },
         {"closed", kPresentation, kMeeting}},
        {"delete with Cancel keeps the preset",
         [](Popover& p) {
             p.create("Demo");
             p.state.requestDeletion(p.preset("Demo"));
             // Clears the request only; the preset and its card stay.
             p.state.cancelDeletion();
             EXPECT_EQ(p.state.pendingDeletion(), std::nullopt);
         },
         {"closed", "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down-", kPresentation,
          kMeeting}},
        {"delete with Delete removes it",
         [](Popover& p) {
             p.create("Demo");
             p.deleteWithAlert("Demo");
             EXPECT_EQ(p.state.pendingDeletion(), std::nullopt);
         },
         {"closed", kPresentation, kMeeting}},
        {"the alert's dismissal arriving before its Delete still deletes",
         [](Popover& p) {
             p.create("Demo");
             p.state.requestDeletion(p.preset("Demo"));
             // Taken as a copy, because the dismissal empties the pending request. The
             // confirmation must therefore act on the id alone and not ask whether a request is
             // still open.
             const std::string taken = p.state.pendingDeletion()->id;  // as the alert opens
             p.state.cancelDeletion();                                 // the dismissal
             p.state.confirmDeletion(taken);                           // then the button
         },
         {"closed", kPresentation, kMeeting}},
        {"deleting the preset being renamed closes the editor",
         [](Popover& p) {
             p.create("Demo");
             p.state.beginRename(p.preset("Demo"));
             p.state.setDraftTitle("Typed");
             // Unlike the deletion made directly on the model in an earlier case, this one goes
             // through the editor state, which sees that its own preset is gone and drops the
             // typed text.
             p.deleteWithAlert("Demo");
         },
         {"closed", kPresentation, kMeeting}},
        {"deleting another preset keeps the editor and its text",
         [](Popover& p) {
             p.create("Demo");
             p.create("Review");
             p.state.beginRename(p.preset("Demo"));
             p.state.setDraftTitle("Typed");
             // The editor closes only when the deleted preset is the one it is renaming. Demo is
             // not, so its draft "Typed" survives.
             p.deleteWithAlert("Review");
         },
         {"renaming 'Typed' " + kRenameHelp,
          "Demo [Custom Sanitized Screen] Custom preset slot ready reset- up- down-", kPresentation, kMeeting}},
        {"deleting the active custom preset clears the active preset",
         [](Popover& p) {
             p.create("Demo");
             // Saving is what makes Demo active; without it there would be no active preset for
             // the deletion to clear.
             p.model().savePreset(p.idOf("Demo"));
             p.deleteWithAlert("Demo");
             EXPECT_EQ(p.model().activePresetID().get(), std::nullopt);
         },
         {"closed", kPresentation, kMeeting}},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so no presets, clock time or draft carry over and the cases
        // can be reordered freely.
        Popover popover;
        c.act(popover);
        EXPECT_EQ(popover.snapshot(), c.expected) << c.label;
    }
}

}  // namespace
}  // namespace qm
