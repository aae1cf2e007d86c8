#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "Runtime/SerialQueue.h"

namespace qm {

// A serial queue whose jobs wait until someone runs them, so a test can act while work is still
// queued (a camera start, frames on their way to the main loop). Jobs may be added from any thread;
// they run on the thread that calls runAll.
class ManualSerialQueue final : public SerialQueue {
public:
    explicit ManualSerialQueue(std::string label = "manual") : label_(std::move(label)) {}

    void async(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    const std::string& label() const override { return label_; }

    // Runs jobs in order, also those added meanwhile, until none is left; returns how many ran.
    std::size_t runAll() {
        std::size_t count = 0;
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) return count;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
            ++count;
        }
    }
    std::size_t pendingJobs() const {
        std::lock_guard lock(mutex_);
        return jobs_.size();
    }

private:
    std::string label_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
};

}  // namespace qm
