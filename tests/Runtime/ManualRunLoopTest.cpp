/*
 * Tests the run loop that other tests drive by hand. Its clock moves only through advance, which
 * fires due timers in order of time, while runUntilIdle empties the queue of posted jobs. Work
 * from another thread enters through postFromAnyThread and runs on the thread that waits in
 * waitUntil.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(ManualRunLoop, TimersFireAtTheirDueTimeInOrderAndCancelledOnesNever) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    auto start = loop.now();
    auto stamp = [&](std::string name) {
        // The name is captured by copy because the parameter is gone once stamp returns.
        return [&, name] { log.push_back(name + "@" + std::to_string((loop.now() - start) / 1ms)); };
    };
    loop.postAfter(300ms, stamp("c"));
    loop.postAfter(100ms, stamp("a"));
    auto cancelled = loop.postAfter(200ms, stamp("x"));
    // Due at the same time as "a" but added later, so it runs second. The job it posts runs before
    // the clock moves on, hence "posted@100".
    loop.postAfter(100ms, [&] {
        log.push_back("b@" + std::to_string((loop.now() - start) / 1ms));
        loop.post(stamp("posted"));
    });
    cancelled.cancel();
    loop.advance(250ms);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "b@100", "posted@100"}));
    loop.advance(50ms);
    EXPECT_EQ(log.back(), "c@300");
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(ManualRunLoop, PostedJobsRunFifoAfterTheCurrentTurn) {
    ManualRunLoop loop;
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });
    });
    loop.post([&] { order.push_back(2); });
    EXPECT_EQ(loop.runUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ManualRunLoop, WaitUntilReceivesJobsFromAWorkerThread) {
    ManualRunLoop loop;
    ThreadSerialQueue queue("test.queue");
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        // Only the loop's thread touches the vector, so it needs no lock.
        queue.async([&loop, &seen, i] { loop.postFromAnyThread([&seen, i] { seen.push_back(i); }); });
    }
    ASSERT_TRUE(loop.waitUntil([&] { return seen.size() == 5; }, 5000ms));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(queue.label(), "test.queue");
}

}  // namespace
}  // namespace qm
