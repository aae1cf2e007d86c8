#pragma once

#include <functional>

#include "Runtime/Subscription.h"

namespace qm {

// Notifications about the application as a whole. Main thread only.
class ApplicationEvents {
  public:
    virtual ~ApplicationEvents() = default;

    // The handler runs on the main thread each time the application becomes the active one, until
    // the subscription ends.
    [[nodiscard]] virtual Subscription onDidBecomeActive(std::function<void()> handler) = 0;
};

}  // namespace qm
