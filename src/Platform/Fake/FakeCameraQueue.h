#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "Runtime/SerialQueue.h"

namespace qm {

// A serial queue whose jobs wait until the test runs them, so a test can act while a camera start
// or stop is still queued. Jobs may be added from any thread; they run on the thread that runs them.
class FakeCameraQueue final : public SerialQueue {
  public:
    explicit FakeCameraQueue(std::string label = "camera") : label_(std::move(label)) {}

    void async(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    const std::string& label() const override { return label_; }

    // Runs jobs in order, also those added meanwhile, until none is left; returns how many ran.
    int runAll() {
        int count = 0;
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
