/*
 * Declares a two-row frame mode popover that holds no selection of its own: the mode lives in the
 * view model, and the row marks are derived from it.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "Model/OutputFrameMode.h"

namespace qm {

class CoalescedSync;
class MainViewModel;
class SimpleOptionRow;
class SimpleSelectionCard;

// "Frame Style": Screen or Dynamic.
class SimpleFramePopover : public QWidget {
    Q_OBJECT

  public:
    SimpleFramePopover(std::shared_ptr<MainViewModel> viewModel, std::function<void()> onSelect,
                       QWidget* parent = nullptr);

    // Usable from code as well as from a click; both notify onSelect_.
    void select(OutputFrameMode mode);
    SimpleSelectionCard* card() const { return card_; }
    SimpleOptionRow* row(OutputFrameMode mode) const;

  private:
    void sync();

    std::shared_ptr<MainViewModel> viewModel_;
    std::function<void()> onSelect_;
    // Left uninitialised here, so the constructor has to set these pointers before sync() runs.
    SimpleSelectionCard* card_;
    SimpleOptionRow* screen_;
    SimpleOptionRow* dynamic_;
    CoalescedSync* sync_;
};

}  // namespace qm
