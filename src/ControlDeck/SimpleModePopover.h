/*
 * Declares a widget that reads the visibility mode from a shared view model, writes the user's
 * choice back to it and then runs an optional callback.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "Model/VisibilityMode.h"

namespace qm {

class CoalescedSync;
class MainViewModel;
class SimpleOptionRow;
class SimpleSelectionCard;

// "Visibility Mode": Allow List or Block List.
class SimpleModePopover : public QWidget {
    Q_OBJECT

  public:
    SimpleModePopover(std::shared_ptr<MainViewModel> viewModel, std::function<void()> onSelect,
                      QWidget* parent = nullptr);

    void select(VisibilityMode mode);
    SimpleSelectionCard* card() const { return card_; }
    SimpleOptionRow* row(VisibilityMode mode) const;

  private:
    void sync();

    std::shared_ptr<MainViewModel> viewModel_;
    // Runs after every selection, even of the mode already in force; may be empty.
    std::function<void()> onSelect_;
    SimpleSelectionCard* card_;
    SimpleOptionRow* allowList_;
    SimpleOptionRow* blockList_;
    CoalescedSync* sync_;
};

}  // namespace qm
