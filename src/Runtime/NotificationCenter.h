#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Subscription.h"

namespace qm {

// Named notifications without payload, posted and observed on the main thread. A post runs every
// observer of that name at once, in the order they started observing; an observer cancelled while a
// post runs (also by an earlier observer of the same post) is not run.
class NotificationCenter {
  public:
    NotificationCenter() : state_(std::make_shared<State>()) {}
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    [[nodiscard]] Subscription observe(std::string_view name, std::function<void()> handler);
    void post(std::string_view name);
    std::size_t observerCount(std::string_view name) const;

  private:
    struct Observer {
        std::function<void()> handler;
        bool isActive = true;
    };
    struct State {
        std::map<std::string, std::vector<std::shared_ptr<Observer>>, std::less<>> observers;
    };
    std::shared_ptr<State> state_;
};

// Posted by the preview panel on every mouse-down; the control deck closes its open popover.
inline constexpr std::string_view kClosePopoversNotification = "QuillomereClosePopovers";

}  // namespace qm
