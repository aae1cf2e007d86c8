#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace qm {

using Milliseconds = std::chrono::milliseconds;
using MonotonicTime = std::chrono::steady_clock::time_point;

// A delayed job that can be called off. Copies share one job; cancelling is idempotent.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
    void cancel() {
        if (cancelled_) *cancelled_ = true;
    }
    bool isCancelled() const { return !cancelled_ || *cancelled_; }

private:
    std::shared_ptr<bool> cancelled_;
};

// The main run loop. Everything but postFromAnyThread must be called on the main thread.
class RunLoop {
public:
    virtual ~RunLoop() = default;

    // Runs fn on a later turn, after everything posted before it.
    virtual void post(std::function<void()> fn) = 0;
    virtual TimerHandle postAfter(Milliseconds delay, std::function<void()> fn) = 0;
    // The one thread-safe entry: hands fn to the main thread.
    virtual void postFromAnyThread(std::function<void()> fn) = 0;
    virtual MonotonicTime now() const = 0;
};

}  // namespace qm
