/*
 * Offers the two visibility modes as option rows in a titled card. A click goes through select()
 * to the view model; the rows are not marked there but in sync(), which runs when the watched
 * policy changes, so the marks show what the view model holds.
 */
#include "ControlDeck/SimpleModePopover.h"

#include <QVBoxLayout>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/SimpleOptionRow.h"
#include "ControlDeck/SimpleSelectionCard.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

SimpleModePopover::SimpleModePopover(std::shared_ptr<MainViewModel> viewModel, std::function<void()> onSelect,
                                     QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), onSelect_(std::move(onSelect)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new SimpleSelectionCard(QStringLiteral("Visibility Mode"), this);
    layout->addWidget(card_);
    allowList_ = new SimpleOptionRow("Allow List", "Only checked apps and windows appear in Quillomere Output.", false,
                                     [this] { select(VisibilityMode::allowList); });
    blockList_ = new SimpleOptionRow("Block List",
                                     "Everything on the selected display appears except checked apps and windows.",
                                     false, [this] { select(VisibilityMode::blockList); });
    // The rows were created without a parent; adding them to the card's layout gives them one,
    // which then owns them.
    card_->rows()->addWidget(allowList_);
    card_->rows()->addWidget(blockList_);
    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(viewModel_->policy());
    sync_->syncNow();
}

SimpleOptionRow* SimpleModePopover::row(VisibilityMode mode) const {
    return mode == VisibilityMode::allowList ? allowList_ : blockList_;
}

void SimpleModePopover::select(VisibilityMode mode) {
    viewModel_->setVisibilityMode(mode);
    // Runs after the mode is handed to the view model; an empty callback is skipped.
    if (onSelect_) onSelect_();
}

void SimpleModePopover::sync() {
    const VisibilityMode mode = viewModel_->policy()->mode;
    // These texts replace the constructor's at its first sync, so a change of wording must be made
    // here to show.
    allowList_->setValues("Allow List", "Only checked apps and windows appear in Quillomere Output.",
                          mode == VisibilityMode::allowList);
    blockList_->setValues("Block List", "Everything on the selected display appears except checked apps and windows.",
                          mode == VisibilityMode::blockList);
}

}  // namespace qm
