#pragma once

// ManagedWindow: one of the program's own top-level windows (the control window, the Output window,
// the preview panel), as the window registry, the window configuration bridge and the preview panel
// drive it. Frames are in screen space (y up, ScreenRect); the Qt layer converts.
//
// Events (subscribe):
//   willClose, didMiniaturize, didDeminiaturize   for the registry
//   willMove      a drag of the window by its background starts (the user's own move)
//   didMove       the window's origin changed, by the user, the window manager or setFrame
//   didChangeScreen  the screen holding most of the window changed
//   didResize     the window's size changed
//   didChangeWindowNumber  the system recreated the window under a new number
// A close request (the window manager's close, Alt+F4) first asks the close handler; false keeps
// the window open. With no handler the window closes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Geometry.h"
#include "Platform/ScreenRect.h"
#include "Platform/Screens.h"
#include "Runtime/Subscription.h"

namespace qm {

enum class ManagedWindowEvent {
    willClose,
    didMiniaturize,
    didDeminiaturize,
    willMove,
    didMove,
    didChangeScreen,
    didResize,
    didChangeWindowNumber,
};

// Normal windows, or floating above them.
enum class WindowLevel { normal, floating };

// Main thread only.
class ManagedWindow {
  public:
    virtual ~ManagedWindow() = default;

    // The number the screen-capture service reports for this window.
    virtual std::uint32_t windowNumber() const = 0;
    // Ordered in on screen; a miniaturized window is not visible.
    virtual bool isVisible() const = 0;
    virtual bool isMiniaturized() const = 0;

    virtual void deminiaturize() = 0;
    virtual void makeKeyAndOrderFront() = 0;
    // Orders the window front even while another application is active.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;

    // The outer frame, in screen space.
    virtual ScreenRect frame() const = 0;
    // Moves and sizes the window; a change of origin reports didMove, of size didResize.
    virtual void setFrame(const ScreenRect& frame, bool animate) = 0;
    // The screen holding most of the window; none while it is on no screen.
    virtual std::optional<ScreenInfo> screen() const = 0;

    virtual std::optional<Size> contentAspectRatio() const = 0;
    virtual void setContentAspectRatio(std::optional<Size> ratio) = 0;
    // Limits for the user's resizing and for setFrame.
    virtual void setSizeLimits(Size minimum, Size maximum) = 0;
    virtual WindowLevel level() const = 0;
    virtual void setLevel(WindowLevel level) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // The user can drag the window by any part of its background.
    virtual void setMovableByBackground(bool movable) = 0;
    // Asked on every close request; answering false keeps the window open.
    virtual void setCloseHandler(std::function<bool()> shouldClose) = 0;
    // A child window keeps its offset to this window when this window moves, and is ordered with it.
    virtual void addChildWindow(const std::shared_ptr<ManagedWindow>& child) = 0;
    virtual void removeChildWindow(const std::shared_ptr<ManagedWindow>& child) = 0;

    // The handler runs on the main thread each time the event happens, until the subscription ends.
    [[nodiscard]] virtual Subscription subscribe(ManagedWindowEvent event, std::function<void()> handler) = 0;
};

}  // namespace qm
