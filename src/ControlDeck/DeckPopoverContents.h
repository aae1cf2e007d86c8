#pragma once

// The one seam between the deck and the views inside its popovers: a table, keyed by the popover,
// of functions that build that popover's content anew each time it opens. The deck owns sizes,
// placement and closing; a content view only renders and edits state. To plug a view in, edit its
// entry in DeckPopoverContents.cpp (and add what it needs to DeckPopoverContext).

#include <QWidget>
#include <functional>

#include "ControlDeck/ActivePopover.h"
#include "ControlDeck/DeckPopoverContext.h"

namespace qm {

using DeckPopoverContentFactory = std::function<QWidget*(const DeckPopoverContext&)>;

// A new content widget for the popover, without a parent (the popover window adopts it).
QWidget* makeDeckPopoverContent(ActivePopover popover, const DeckPopoverContext& context);

}  // namespace qm
