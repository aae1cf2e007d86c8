/*
 * Declares a popover for picking a display, or none, whose rows are reconciled by display ID, so
 * callers look rows up by ID and not by position.
 */
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "ControlDeck/Kit/KeyedWidgets.h"
#include "ControlDeck/SimpleOptionRow.h"

namespace qm {

class CoalescedSync;
class MainViewModel;
class SimpleSelectionCard;

// "Display": "No Display" and one row per listed display, kept by display number across refreshes.
class SimpleDisplayPopover : public QWidget {
    Q_OBJECT

  public:
    SimpleDisplayPopover(std::shared_ptr<MainViewModel> viewModel, std::function<void()> onSelect,
                         QWidget* parent = nullptr);

    // Does not check that the ID is in the current list; it goes to the view model as given.
    void select(std::uint32_t displayID);
    void selectNoDisplay();
    SimpleSelectionCard* card() const { return card_; }
    SimpleOptionRow* noDisplayRow() const { return noDisplay_; }
    SimpleOptionRow* displayRow(std::uint32_t displayID) const { return rows_.widget(displayID); }
    const std::vector<std::uint32_t>& listedDisplays() const { return rows_.keys(); }
    int createdRowCount() const { return rows_.createdCount(); }

  private:
    void sync();

    std::shared_ptr<MainViewModel> viewModel_;
    std::function<void()> onSelect_;
    // These pointers have no default value; the constructor must assign them before the first
    // sync().
    SimpleSelectionCard* card_;
    SimpleOptionRow* noDisplay_;
    // Tracks only the display rows; noDisplay_ shares their layout but is not among its keys.
    KeyedWidgets<std::uint32_t, SimpleOptionRow> rows_;
    CoalescedSync* sync_;
};

}  // namespace qm
