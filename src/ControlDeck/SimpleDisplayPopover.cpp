/*
 * Keeps a fixed "No Display" row followed by rows that track the view model's display list.
 * Choosing a row updates the view model and then calls onSelect_; the marks change in sync(),
 * which runs when the list or the selected display changes.
 */
#include "ControlDeck/SimpleDisplayPopover.h"

#include <QVBoxLayout>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/SimpleOptionRow.h"
#include "ControlDeck/SimpleSelectionCard.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

SimpleDisplayPopover::SimpleDisplayPopover(std::shared_ptr<MainViewModel> viewModel, std::function<void()> onSelect,
                                           QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), onSelect_(std::move(onSelect)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new SimpleSelectionCard(QStringLiteral("Display"), this);
    layout->addWidget(card_);
    noDisplay_ = new SimpleOptionRow("No Display", "Pause the output until a display is selected.", false,
                                     [this] { selectNoDisplay(); });
    card_->rows()->addWidget(noDisplay_);
    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(viewModel_->displays());
    sync_->watch(viewModel_->selectedDisplayID());
    sync_->syncNow();
}

void SimpleDisplayPopover::select(std::uint32_t displayID) {
    viewModel_->selectDisplay(displayID);
    // Called after the selection has been handed over, and also when the chosen display was
    // already selected. An empty callback is allowed.
    if (onSelect_) onSelect_();
}

void SimpleDisplayPopover::selectNoDisplay() {
    // The view model does nothing when no display is selected, and otherwise clears the selection and
    // makes the list, canvas, capture and save requests in their order.
    viewModel_->selectDisplay(std::nullopt);
    if (onSelect_) onSelect_();
}

void SimpleDisplayPopover::sync() {
    const auto& displays = viewModel_->displays().get();
    const auto selected = viewModel_->selectedDisplayID().get();
    noDisplay_->setValues("No Display", "Pause the output until a display is selected.", !selected.has_value());
    std::vector<std::uint32_t> keys;
    keys.reserve(displays.size());
    for (const auto& display : displays) keys.push_back(display.id);
    // Dynamic rows start at layout position 1, since position 0 is noDisplay_. With displays 1 and
    // 4 they take positions 1 and 2.
    rows_.reconcile(
        card_->rows(), 1, keys,
        [this](const std::uint32_t& id) {
            // Created blank, with the ID captured by value; the next lambda supplies the texts and
            // the mark.
            return new SimpleOptionRow("", "", false, [this, id] { select(id); });
        },
        [&](const std::uint32_t& id, SimpleOptionRow& row) {
            for (const auto& display : displays) {
                // An ID without a matching display leaves the row unchanged.
                if (display.id != id) continue;
                // An empty selection equals no ID, so only "No Display" is marked then.
                row.setValues(display.name, display.sizeDescription(), selected == id);
                break;
            }
        });
}

}  // namespace qm
