/*
 * Runs queued jobs in order on one worker thread, which sleeps on a condition variable while the
 * queue is empty.
 */
#include "Runtime/SerialQueue.h"

namespace qm {

ThreadSerialQueue::ThreadSerialQueue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {}

ThreadSerialQueue::~ThreadSerialQueue() {
    {
        std::lock_guard lock(mutex_);
        isStopping_ = true;
    }
    condition_.notify_all();
    worker_.join();
}

void ThreadSerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    condition_.notify_one();
}

void ThreadSerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            condition_.wait(lock, [this] { return isStopping_ || !jobs_.empty(); });
            // Empty after the wait means stopping; jobs still queued at destruction run first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so a job may itself call async.
        job();
    }
}

}  // namespace qm
