/*
 * Runs jobs and timers one at a time on a clock that moves only when these methods move it. Due
 * timers and posts from other threads both end up in the one job queue, which runs in order. Only
 * the inbox is locked; everything else belongs to the thread that drives the loop.
 */
#include "Runtime/ManualRunLoop.h"

#include <thread>

namespace qm {

ManualRunLoop::ManualRunLoop() : start_(MonotonicTime{} + std::chrono::hours(1)), now_(start_) {}

void ManualRunLoop::post(std::function<void()> fn) { jobs_.push_back(std::move(fn)); }

TimerHandle ManualRunLoop::postAfter(Milliseconds delay, std::function<void()> fn) {
    auto cancelled = std::make_shared<bool>(false);
    // A negative delay counts as zero, and even then the timer runs from the queue, not inside
    // this call. Timers due at the same time keep their posting order.
    if (delay.count() < 0) delay = Milliseconds(0);
    timers_.emplace(now_ + delay, Timer{cancelled, std::move(fn)});
    return TimerHandle(cancelled);
}

void ManualRunLoop::postFromAnyThread(std::function<void()> fn) {
    {
        std::lock_guard lock(inboxMutex_);
        inbox_.push_back(std::move(fn));
    }
    inboxCondition_.notify_all();
}

std::size_t ManualRunLoop::pendingTimers() const {
    std::size_t count = 0;
    for (const auto& [due, timer] : timers_) {
        if (!*timer.cancelled) ++count;
    }
    return count;
}

void ManualRunLoop::drainInbox() {
    std::lock_guard lock(inboxMutex_);
    while (!inbox_.empty()) {
        jobs_.push_back(std::move(inbox_.front()));
        inbox_.pop_front();
    }
}

bool ManualRunLoop::runOneJob() {
    drainInbox();
    if (jobs_.empty()) return false;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // The job is already off the queue and no lock is held, so it may post again, even through
    // postFromAnyThread.
    job();
    return true;
}

void ManualRunLoop::fireDueTimers() {
    // A timer moves to the job queue when due, so it runs after the jobs posted before it fell due.
    while (!timers_.empty() && timers_.begin()->first <= now_) {
        auto node = timers_.extract(timers_.begin());
        if (*node.mapped().cancelled) continue;
        auto cancelled = node.mapped().cancelled;
        jobs_.push_back([cancelled, fn = std::move(node.mapped().fn)] {
            // Checked again because a job queued ahead of this one may have cancelled the timer
            // meanwhile.
            if (!*cancelled) {
                *cancelled = true;
                fn();
            }
        });
    }
}

std::size_t ManualRunLoop::runUntilIdle() {
    std::size_t count = 0;
    for (;;) {
        fireDueTimers();
        if (!runOneJob()) break;
        ++count;
    }
    return count;
}

void ManualRunLoop::advance(Milliseconds delta) {
    const auto target = now_ + delta;
    runUntilIdle();
    for (;;) {
        while (!timers_.empty() && *timers_.begin()->second.cancelled) timers_.erase(timers_.begin());
        if (timers_.empty() || timers_.begin()->first > target) break;
        // With timers due at 10 and 30, advancing from 0 by 20 stops at 10, runs that timer and
        // ends at 20. A timer it posts for 15 still fires on the way.
        now_ = std::max(now_, timers_.begin()->first);
        runUntilIdle();
    }
    now_ = target;
    runUntilIdle();
}

bool ManualRunLoop::runNextTimer() {
    runUntilIdle();
    while (!timers_.empty() && *timers_.begin()->second.cancelled) timers_.erase(timers_.begin());
    if (timers_.empty()) return false;
    now_ = std::max(now_, timers_.begin()->first);
    runUntilIdle();
    return true;
}

bool ManualRunLoop::waitUntil(const std::function<bool()>& cond, Milliseconds realTimeout) {
    const auto realStart = std::chrono::steady_clock::now();
    const auto virtualStart = now_;
    for (;;) {
        runUntilIdle();
        if (cond()) return true;
        const auto realElapsed = std::chrono::steady_clock::now() - realStart;
        if (realElapsed >= realTimeout) return cond();
        // Measured from the start on each pass, so rounding to milliseconds does not add up.
        const auto followed = virtualStart + std::chrono::duration_cast<Milliseconds>(realElapsed);
        if (followed > now_) advance(std::chrono::duration_cast<Milliseconds>(followed - now_));
        if (cond()) return true;
        std::unique_lock lock(inboxMutex_);
        // The short limit keeps the clock following real time when no post arrives.
        inboxCondition_.wait_for(lock, Milliseconds(2), [this] { return !inbox_.empty(); });
    }
}

}  // namespace qm
