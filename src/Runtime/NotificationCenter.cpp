/*
 * Keeps a list of observers per name and runs them synchronously on a post. The center owns the
 * observers; a Subscription only refers to them weakly, so it may outlive the center and still be
 * cancelled.
 */
#include "Runtime/NotificationCenter.h"

#include <algorithm>

namespace qm {

Subscription NotificationCenter::observe(std::string_view name, std::function<void()> handler) {
    auto observer = std::make_shared<Observer>(Observer{std::move(handler), true});
    auto& list = state_->observers[std::string(name)];
    list.push_back(observer);
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<Observer> weakObserver = observer;
    return Subscription([weakState, weakObserver, key = std::string(name)] {
        auto observer = weakObserver.lock();
        if (!observer) return;
        // The flag is needed besides the erase: a post in progress walks its own copy of the list
        // and would still run this observer.
        observer->isActive = false;
        if (auto state = weakState.lock()) {
            auto it = state->observers.find(key);
            // The name keeps its entry when the last observer goes; observerCount then reads 0
            // from the empty list.
            if (it != state->observers.end()) std::erase(it->second, observer);
        }
    });
}

void NotificationCenter::post(std::string_view name) {
    auto it = state_->observers.find(name);
    if (it == state_->observers.end()) return;
    // A copy: observers may start or stop observing while the post runs.
    const auto observers = it->second;
    for (const auto& observer : observers) {
        if (!observer->isActive) continue;
        auto handler = observer->handler;
        handler();
    }
}

std::size_t NotificationCenter::observerCount(std::string_view name) const {
    auto it = state_->observers.find(name);
    return it == state_->observers.end() ? 0 : it->second.size();
}

}  // namespace qm
