#pragma once

// Mouse: the pointer as window code needs it beyond its own events: where it is, which buttons are
// down anywhere on the desktop, whether the event being handled is a left-button drag or release,
// and a local monitor for the left button's release in any of the program's windows.

#include <functional>

#include "Platform/Geometry.h"
#include "Runtime/Subscription.h"

namespace qm {

// Main thread only.
class Mouse {
  public:
    virtual ~Mouse() = default;

    // Screen space (y up).
    virtual Point location() const = 0;
    virtual bool isAnyButtonPressed() const = 0;
    // The event being handled now is a left-button release or a drag with the left button down.
    virtual bool isCurrentEventLeftDragOrRelease() const = 0;
    // The handler runs for each release of the left button in one of the program's windows.
    [[nodiscard]] virtual Subscription addLeftMouseUpMonitor(std::function<void()> handler) = 0;
};

}  // namespace qm
