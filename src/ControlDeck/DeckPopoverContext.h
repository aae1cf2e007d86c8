#pragma once

#include <functional>
#include <memory>

namespace qm {

class MainViewModel;
class NotificationCenter;
class WindowRegistry;

// What a deck popover's content is built from. The control window's root fills it once and hands it
// to the deck; the deck copies it for each opening and sets onSelect. A popover that needs a further
// service (cameras, image import, ...) adds a field here and the root fills it.
struct DeckPopoverContext {
    std::shared_ptr<MainViewModel> viewModel;
    std::shared_ptr<WindowRegistry> registry;
    NotificationCenter* notifications = nullptr;
    // Closes the popover (clears the deck's activePopover); selection popovers call it after a pick.
    std::function<void()> onSelect;
};

}  // namespace qm
