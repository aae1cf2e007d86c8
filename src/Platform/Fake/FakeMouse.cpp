/*
 * Keeps button-up handlers in a list shared with their subscriptions, and runs them when a test
 * lifts the button.
 */
#include "Platform/Fake/FakeMouse.h"

#include <algorithm>

namespace qm {

Subscription FakeMouse::addLeftMouseUpMonitor(std::function<void()> handler) {
    const auto id = monitors_->nextId++;
    monitors_->list.emplace_back(id, std::move(handler));
    // Weak, so that a subscription may outlive the mouse.
    std::weak_ptr<Monitors> weak = monitors_;
    return Subscription([weak, id] {
        if (auto monitors = weak.lock())
            std::erase_if(monitors->list, [id](const auto& entry) { return entry.first == id; });
    });
}

void FakeMouse::releaseLeftButton() {
    isPressed_ = false;
    std::vector<std::function<void()>> handlers;
    // Copied first, since a handler may add or remove monitors.
    for (const auto& entry : monitors_->list) handlers.push_back(entry.second);
    for (const auto& handler : handlers) handler();
}

}  // namespace qm
