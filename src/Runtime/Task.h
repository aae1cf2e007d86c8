#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Runtime/RunLoop.h"

namespace qm {

namespace detail {
struct TaskState {
    bool isCancelled = false;
    bool isDone = false;
    // Set while the coroutine waits in a cancellable pause; ends the pause at once.
    std::function<void()> interrupt;
};
}  // namespace detail

// A coroutine that runs on the main run loop. It starts at once and runs until its first pause.
// Destroying or cancelling the handle cancels it: a pending sleepFor ends at once and yields false,
// so the coroutine can return. Code after any co_await must re-check its owner (held weakly).
// Bind every co_await result to a variable before testing it: GCC 12 miscompiles co_await used
// directly inside a condition such as `if (!co_await ...)`.
class [[nodiscard]] Task {
public:
    struct promise_type {
        std::shared_ptr<detail::TaskState> state = std::make_shared<detail::TaskState>();
        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept {
            state->isDone = true;
            state->interrupt = nullptr;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Task() = default;
    Task(Task&& other) noexcept = default;
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { cancel(); }

    void cancel() {
        if (!state_) return;
        auto state = std::exchange(state_, nullptr);
        state->isCancelled = true;
        if (auto interrupt = std::exchange(state->interrupt, nullptr)) interrupt();
    }
    // Lets the coroutine run on without this handle cancelling it.
    void detach() { state_.reset(); }
    bool isActive() const { return state_ && !state_->isDone; }

private:
    explicit Task(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::TaskState> state_;
};

// co_await sleepFor(loop, ms): true when the pause ran out, false when the task was cancelled.
class SleepAwaiter {
public:
    SleepAwaiter(RunLoop& loop, Milliseconds delay) : loop_(&loop), delay_(delay) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<Task::promise_type> handle) {
        state_ = handle.promise().state;
        if (state_->isCancelled) return false;
        auto timer = std::make_shared<TimerHandle>();
        *timer = loop_->postAfter(delay_, [handle, state = state_] {
            state->interrupt = nullptr;
            handle.resume();
        });
        state_->interrupt = [timer, handle] {
            timer->cancel();
            handle.resume();
        };
        return true;
    }
    bool await_resume() noexcept {
        state_->interrupt = nullptr;
        return !state_->isCancelled;
    }

private:
    RunLoop* loop_;
    Milliseconds delay_;
    std::shared_ptr<detail::TaskState> state_;
};

inline SleepAwaiter sleepFor(RunLoop& loop, Milliseconds delay) { return SleepAwaiter(loop, delay); }

// co_await isTaskCancelled(): whether the running task has been cancelled.
struct CancellationProbe {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<Task::promise_type> handle) noexcept {
        cancelled = handle.promise().state->isCancelled;
        return false;
    }
    bool await_resume() const noexcept { return cancelled; }
    bool cancelled = false;
};
inline CancellationProbe isTaskCancelled() { return {}; }

// Turns a completion-callback call into an awaitable:
//   T value = co_await awaitCallback<T>([&](std::function<void(T)> done) { service.call(..., done); });
// The callback may be called at once or later, exactly once. If every copy of it is dropped
// uncalled, the waiting coroutine is destroyed instead of leaking.
template <class T>
class CallbackAwaiter {
public:
    using Starter = std::function<void(std::function<void(T)>)>;
    explicit CallbackAwaiter(Starter starter) : starter_(std::move(starter)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) {
        auto resumer = std::make_shared<Resumer>();
        resumer->handle = handle;
        resumer->slot = &result_;
        resumer->isStarting = true;
        starter_([resumer](T value) { resumer->complete(std::move(value)); });
        resumer->isStarting = false;
        if (resumer->isResumed) return false;  // completed synchronously: go on without suspending
        resumer->isSuspended = true;
        return true;
    }
    T await_resume() { return std::move(*result_); }

private:
    struct Resumer {
        std::coroutine_handle<> handle;
        std::optional<T>* slot = nullptr;
        bool isStarting = false;
        bool isSuspended = false;
        bool isResumed = false;
        void complete(T value) {
            if (isResumed) return;
            isResumed = true;
            slot->emplace(std::move(value));
            if (!isStarting) handle.resume();
        }
        ~Resumer() {
            if (!isResumed && isSuspended) handle.destroy();
        }
    };

    Starter starter_;
    std::optional<T> result_;
};

template <class T>
CallbackAwaiter<T> awaitCallback(typename CallbackAwaiter<T>::Starter starter) {
    return CallbackAwaiter<T>(std::move(starter));
}

}  // namespace qm
