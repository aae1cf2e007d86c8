/*
 * Offers two fixed rows for the output frame mode. A click passes the mode to the view model and
 * then calls onSelect_, while sync() marks the row matching the view model's value, so the marks
 * also follow changes made elsewhere.
 */
#include "ControlDeck/SimpleFramePopover.h"

#include <QVBoxLayout>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/SimpleOptionRow.h"
#include "ControlDeck/SimpleSelectionCard.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

// Shared by the constructor and sync(), because setValues() takes the texts again each time the
// mark is updated.
constexpr const char* kScreenSubtitle = "Use the full selected display as the output canvas.";
constexpr const char* kDynamicSubtitle =
    "Automatically crop the output to the outer bounds of the shared windows on the selected display.";

}  // namespace

SimpleFramePopover::SimpleFramePopover(std::shared_ptr<MainViewModel> viewModel, std::function<void()> onSelect,
                                       QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), onSelect_(std::move(onSelect)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new SimpleSelectionCard(QStringLiteral("Frame Style"), this);
    layout->addWidget(card_);
    screen_ = new SimpleOptionRow("Screen", kScreenSubtitle, false, [this] { select(OutputFrameMode::screen); });
    dynamic_ = new SimpleOptionRow("Dynamic", kDynamicSubtitle, false, [this] { select(OutputFrameMode::dynamic); });
    card_->rows()->addWidget(screen_);
    card_->rows()->addWidget(dynamic_);
    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(viewModel_->outputFrameMode());
    // Both rows are created unselected, so this first sync is what marks the current mode.
    sync_->syncNow();
}

SimpleOptionRow* SimpleFramePopover::row(OutputFrameMode mode) const {
    // Any mode other than screen yields the dynamic row, so a third mode would need its own case
    // here.
    return mode == OutputFrameMode::screen ? screen_ : dynamic_;
}

void SimpleFramePopover::select(OutputFrameMode mode) {
    viewModel_->setOutputFrameMode(mode);
    // Also runs when the mode was already active, so choosing the marked row still counts as a
    // choice.
    if (onSelect_) onSelect_();
}

void SimpleFramePopover::sync() {
    const OutputFrameMode mode = viewModel_->outputFrameMode().get();
    screen_->setValues("Screen", kScreenSubtitle, mode == OutputFrameMode::screen);
    dynamic_->setValues("Dynamic", kDynamicSubtitle, mode == OutputFrameMode::dynamic);
}

}  // namespace qm
