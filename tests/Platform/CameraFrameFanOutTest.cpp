/*
 * Checks that one delivered frame reaches each subscribed sink as the same image object, that a
 * cancelled subscription gets no further frames even while another thread is delivering, and that
 * the fake camera session passes frames on only once it runs. The sinks are lambdas that write to
 * locals of the test, which then compares what was recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/CameraFrameFanOut.h"
#include "Platform/Fake/FakeCameraSession.h"

namespace qm {
namespace {

TEST(CameraFrameFanOut, EverySinkGetsTheSameImageUntilItsSubscriptionEnds) {
    CameraFrameFanOut fanOut;
    std::vector<const Image*> first, second;
    auto a = fanOut.add([&](const SharedImage& f) { first.push_back(f.get()); });
    auto b = fanOut.add([&](const SharedImage& f) { second.push_back(f.get()); });
    const auto frame = FakeCameraSession::patternedFrame(16, 8, 1);
    fanOut.deliver(frame);
    a.cancel();
    fanOut.deliver(frame);
    EXPECT_EQ(first, (std::vector<const Image*>{frame.get()}));
    EXPECT_EQ(second, (std::vector<const Image*>{frame.get(), frame.get()}));
    EXPECT_EQ(fanOut.sinkCount(), 1u);
}

TEST(CameraFrameFanOut, NoSinkRunsAfterCancelReturnsOnAnotherThread) {
    CameraFrameFanOut fanOut;
    std::atomic<bool> cancelled = false;
    std::atomic<int> lateCalls = 0;
    auto sub = fanOut.add([&](const SharedImage&) {
        if (cancelled) ++lateCalls;
    });
    std::atomic<bool> stop = false;
    std::thread camera([&] {
        const auto frame = FakeCameraSession::patternedFrame(4, 4, 2);
        while (!stop) fanOut.deliver(frame);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sub.cancel();
    // Raised only after cancel has returned, so a sink that sees it set was run too late; raised
    // earlier, it would also count calls still allowed.
    cancelled = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    camera.join();
    EXPECT_EQ(lateCalls, 0);
}

TEST(FakeCameraSession, DeliversOnlyWhileRunningAndFramesTellTheirIndex) {
    FakeCameraSession session(true, true);
    int received = 0;
    auto sub = session.addFrameSink([&](const SharedImage&) { ++received; });
    // Not running yet, so this frame must not count; the one after startRunning makes the 1.
    session.deliverFrame(FakeCameraSession::patternedFrame(16, 4, 1));
    session.startRunning();
    session.deliverFrame(FakeCameraSession::patternedFrame(16, 4, 1));
    EXPECT_EQ(received, 1);
    EXPECT_NE(FakeCameraSession::patternedFrame(16, 4, 1)->pixel(8, 0),
              FakeCameraSession::patternedFrame(16, 4, 2)->pixel(8, 0));
}

}  // namespace
}  // namespace qm
