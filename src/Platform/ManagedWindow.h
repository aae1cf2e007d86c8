#pragma once

#include <cstdint>
#include <functional>

#include "Runtime/Subscription.h"

namespace qm {

enum class ManagedWindowEvent { willClose, didMiniaturize, didDeminiaturize };

// One of the program's own top-level windows, as the window registry drives it. Main thread only.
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

    // The handler runs on the main thread each time the event happens, until the subscription ends.
    [[nodiscard]] virtual Subscription subscribe(ManagedWindowEvent event, std::function<void()> handler) = 0;
};

}  // namespace qm
