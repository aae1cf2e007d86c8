/*
 * Maps a popover value to the function that builds its content widget. A caller passes the popover
 * and a context to makeDeckPopoverContent(), which looks up the factory by position and runs it.
 * The context supplies the view model to each view, and the services or the selection callback to
 * those views that take them.
 */
#include "ControlDeck/DeckPopoverContents.h"

#include <array>

#include "ControlDeck/AppWindowListView.h"
#include "ControlDeck/SimpleCameraPopover.h"
#include "ControlDeck/SimpleCanvasPopover.h"
#include "ControlDeck/SimpleDisplayPopover.h"
#include "ControlDeck/SimpleFramePopover.h"
#include "ControlDeck/SimpleInformationPopover.h"
#include "ControlDeck/SimpleModePopover.h"
#include "ControlDeck/SimplePresetPopover.h"

namespace qm {
namespace {

// One entry per popover, in the order of ActivePopover. Each owner edits only its own line.
const std::array<DeckPopoverContentFactory, 8>& factories() {
    // Built once on the first call and shared afterwards. Mode, display and frame receive
    // onSelect; the other views are built without it.
    static const std::array<DeckPopoverContentFactory, 8> table{{
        /* sources */ [](const DeckPopoverContext& c) -> QWidget* { return new AppWindowListView(c.viewModel); },
        /* presets */ [](const DeckPopoverContext& c) -> QWidget* { return new SimplePresetPopover(c.viewModel); },
        /* mode    */ [](const DeckPopoverContext& c) -> QWidget* { return new SimpleModePopover(c.viewModel, c.onSelect); },
        /* display */ [](const DeckPopoverContext& c) -> QWidget* { return new SimpleDisplayPopover(c.viewModel, c.onSelect); },
        /* frame   */ [](const DeckPopoverContext& c) -> QWidget* { return new SimpleFramePopover(c.viewModel, c.onSelect); },
        /* canvas  */
        [](const DeckPopoverContext& c) -> QWidget* { return new SimpleCanvasPopover(c.viewModel, c.imagePicker); },
        /* camera  */
        [](const DeckPopoverContext& c) -> QWidget* {
            return new SimpleCameraPopover(c.viewModel, c.cameras, c.settingsOpener);
        },
        /* info    */ [](const DeckPopoverContext& c) -> QWidget* { return new SimpleInformationPopover(c.viewModel); },
    }};
    return table;
}

}  // namespace

// The enum value is used directly as an index with no range check, so ActivePopover must count
// from zero without gaps and stay within the eight entries.
QWidget* makeDeckPopoverContent(ActivePopover popover, const DeckPopoverContext& context) {
    return factories()[static_cast<std::size_t>(popover)](context);
}

}  // namespace qm
