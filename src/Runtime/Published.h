#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Runtime/RunLoop.h"
#include "Runtime/Subscription.h"

namespace qm {

// An observable value. Every assignment, equal or not, reaches each subscriber on a later turn of
// the run loop, in assignment order; a new subscriber first receives the value current when it
// subscribed, also on a later turn. Reading is synchronous.
template <class T>
class Published {
public:
    using Handler = std::function<void(const T&)>;

    Published(RunLoop& loop, T initial) : loop_(&loop), state_(std::make_shared<State>()) {
        state_->value = std::make_shared<const T>(std::move(initial));
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return *state_->value; }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    void set(T value) {
        state_->value = std::make_shared<const T>(std::move(value));
        for (const auto& subscriber : state_->subscribers) deliver(subscriber, state_->value);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // Observing changes nothing, so a read-only view of the value can be subscribed to.
    [[nodiscard]] Subscription subscribe(Handler handler) const {
        auto subscriber = std::make_shared<Subscriber>(Subscriber{state_->nextId++, std::move(handler), true});
        state_->subscribers.push_back(subscriber);
        deliver(subscriber, state_->value);
        std::weak_ptr<State> weakState = state_;
        std::weak_ptr<Subscriber> weakSubscriber = subscriber;
        return Subscription([weakState, weakSubscriber] {
            if (auto s = weakSubscriber.lock()) s->isActive = false;
            if (auto state = weakState.lock()) {
                std::erase_if(state->subscribers, [&](const auto& item) { return item == weakSubscriber.lock(); });
            }
        });
    }

    std::size_t subscriberCount() const { return state_->subscribers.size(); }

private:
    struct Subscriber {
        std::uint64_t id;
        Handler handler;
        bool isActive;
    };
    struct State {
        std::shared_ptr<const T> value;
        std::vector<std::shared_ptr<Subscriber>> subscribers;
        std::uint64_t nextId = 0;
    };

    void deliver(const std::shared_ptr<Subscriber>& subscriber, std::shared_ptr<const T> value) const {
        std::weak_ptr<Subscriber> weak = subscriber;
        loop_->post([weak, value = std::move(value)] {
            auto s = weak.lock();
            // Copy the handler: it may cancel its own subscription while running.
            if (s && s->isActive) {
                auto handler = s->handler;
                handler(*value);
            }
        });
    }

    RunLoop* loop_;
    std::shared_ptr<State> state_;
};

}  // namespace qm
