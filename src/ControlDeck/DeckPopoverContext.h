#pragma once

#include <functional>
#include <memory>

namespace qm {

class CameraAccessPort;
class ImageFilePicker;
class MainViewModel;
class NotificationCenter;
class SystemSettingsOpener;
class WindowRegistry;

// What a deck popover's content is built from. The control window's root fills it once and hands it
// to the deck; the deck copies it for each opening and sets onSelect. A popover that needs a further
// service (cameras, image import, ...) adds a field here and the root fills it.
struct DeckPopoverContext {
    std::shared_ptr<MainViewModel> viewModel;
    std::shared_ptr<WindowRegistry> registry;
    NotificationCenter* notifications = nullptr;
    // The camera popover's access status, access request and camera list.
    std::shared_ptr<CameraAccessPort> cameras;
    std::shared_ptr<SystemSettingsOpener> settingsOpener;
    // The canvas popover's open panel.
    std::shared_ptr<ImageFilePicker> imagePicker;
    // Closes the popover (clears the deck's activePopover); selection popovers call it after a pick.
    std::function<void()> onSelect;
};

}  // namespace qm
