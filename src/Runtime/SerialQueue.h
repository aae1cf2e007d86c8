#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Runtime/RunLoop.h"

namespace qm {

// A FIFO of jobs run one at a time off the main thread (capture samples, camera start and stop).
class SerialQueue {
public:
    virtual ~SerialQueue() = default;
    virtual void async(std::function<void()> job) = 0;
    virtual const std::string& label() const = 0;
};

// A worker thread. Destruction runs the jobs already queued, then joins.
class ThreadSerialQueue final : public SerialQueue {
public:
    explicit ThreadSerialQueue(std::string label);
    ~ThreadSerialQueue() override;
    void async(std::function<void()> job) override;
    const std::string& label() const override { return label_; }

private:
    void run();
    std::string label_;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::deque<std::function<void()>> jobs_;
    bool isStopping_ = false;
    std::thread worker_;
};

// Runs its jobs as run-loop turns, so tests on the virtual clock stay deterministic.
class RunLoopSerialQueue final : public SerialQueue {
public:
    RunLoopSerialQueue(RunLoop& loop, std::string label) : loop_(&loop), label_(std::move(label)) {}
    void async(std::function<void()> job) override { loop_->postFromAnyThread(std::move(job)); }
    const std::string& label() const override { return label_; }

private:
    RunLoop* loop_;
    std::string label_;
};

}  // namespace qm
