/*
 * Checks that QtRunLoop runs jobs later on the main thread: in posting order, from worker threads
 * too, and after a delay unless cancelled. The tests post first and then pump Qt's events through
 * runUntil(), which gives the jobs their chance to run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Qt/QtRunLoop.h"

namespace qm {
namespace {

// Tests the condition before the clock, so one that already holds succeeds without pumping.
// Returns false once more than `timeoutMs` has passed.
bool runUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

TEST(QtRunLoop, PostsRunOnALaterTurnInPostingOrderFromEveryThread) {
    QtRunLoop loop;
    std::vector<int> order;
    loop.post([&] { order.push_back(1); });
    loop.post([&] {
        order.push_back(2);
        loop.post([&] { order.push_back(4); });  // after what was already waiting
    });
    loop.post([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty()) << "nothing runs inside post";
    ASSERT_TRUE(runUntil([&] { return order.size() == 4; }, 2000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

    // Each worker's posts keep their order and all reach the main thread.
    constexpr int kThreads = 4, kPosts = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offMainThread{0};
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                loop.postFromAnyThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMainThread;
                    // `seen` has no lock, because every job is expected on the main thread;
                    // `offMainThread` counts those that are not.
                    seen[t].push_back(i);
                });
        });
    }
    // The main thread pumps nothing while it joins, so postFromAnyThread() must not wait for a job
    // to run, or this would hang.
    for (auto& w : workers) w.join();
    ASSERT_TRUE(runUntil([&] {
        for (const auto& s : seen)
            if (s.size() != kPosts) return false;
        return true;
    }, 5000));
    EXPECT_EQ(offMainThread.load(), 0);
    // Only the order within one worker is checked; jobs of different workers may mix freely.
    for (const auto& s : seen) EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
}

TEST(QtRunLoop, DelayedJobsRunNoSoonerThanAskedAndCancelledOnesNever) {
    QtRunLoop loop;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<int, qint64>> fired;
    loop.postAfter(Milliseconds(60), [&] { fired.emplace_back(60, clock.elapsed()); });
    loop.postAfter(Milliseconds(20), [&] { fired.emplace_back(20, clock.elapsed()); });
    auto cancelled = loop.postAfter(Milliseconds(40), [&] { fired.emplace_back(40, clock.elapsed()); });
    cancelled.cancel();
    EXPECT_TRUE(cancelled.isCancelled());
    ASSERT_TRUE(runUntil([&] { return fired.size() == 2; }, 2000));
    // A condition that is never true makes this a plain wait of 80 ms, in which a cancelled job
    // that still fires late would add a third entry.
    runUntil([] { return false; }, 80);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].first, 20);
    EXPECT_EQ(fired[1].first, 60);
    EXPECT_GE(fired[0].second, 20);
    EXPECT_GE(fired[1].second, 60);
    EXPECT_LT(fired[1].second, 60 + 40) << "precise timers, not coarse ones";
}

}  // namespace
}  // namespace qm
