#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "Runtime/RunLoop.h"

namespace qm {

// A run loop on a virtual clock: time moves only when a test advances it.
class ManualRunLoop final : public RunLoop {
public:
    ManualRunLoop();

    void post(std::function<void()> fn) override;
    TimerHandle postAfter(Milliseconds delay, std::function<void()> fn) override;
    void postFromAnyThread(std::function<void()> fn) override;
    MonotonicTime now() const override { return now_; }

    // Runs posted jobs and timers already due until nothing is left to run now. Returns the jobs run.
    std::size_t runUntilIdle();
    // Moves the clock forward, firing each timer at its own due time and running what it posts.
    void advance(Milliseconds delta);
    // Advances to the next pending timer (if any) and runs it; false when no timer is pending.
    bool runNextTimer();
    // For tests with real worker threads: runs jobs, lets the virtual clock follow real time and
    // waits for cross-thread posts until cond() holds or the real timeout passes.
    bool waitUntil(const std::function<bool()>& cond, Milliseconds realTimeout);

    std::size_t pendingJobs() const { return jobs_.size(); }
    std::size_t pendingTimers() const;
    Milliseconds elapsed() const { return std::chrono::duration_cast<Milliseconds>(now_ - start_); }

private:
    struct Timer {
        std::shared_ptr<bool> cancelled;
        std::function<void()> fn;
    };
    void drainInbox();
    bool runOneJob();
    void fireDueTimers();

    MonotonicTime start_;
    MonotonicTime now_;
    std::deque<std::function<void()>> jobs_;
    std::multimap<MonotonicTime, Timer> timers_;
    std::mutex inboxMutex_;
    std::condition_variable inboxCondition_;
    std::deque<std::function<void()>> inbox_;
};

}  // namespace qm
