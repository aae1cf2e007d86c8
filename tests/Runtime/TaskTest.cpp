/*
 * Tests the coroutine type Task and the two things a coroutine here can wait for: a pause on the
 * run loop and a callback from a service. A task runs at once up to its first wait. Cancelling,
 * replacing or destroying the Task ends a pause early, while a detached task lives on until its
 * callback fires or is dropped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/ManualRunLoop.h"
#include "Runtime/Result.h"
#include "Runtime/Task.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// The loop and the log are references kept in the coroutine frame, so both must outlive the task.
Task sleeper(ManualRunLoop& loop, std::vector<std::string>& log, Milliseconds delay) {
    log.push_back("start");
    // True after the full delay, false when cancelled. The coroutine resumes either way and can
    // still clean up.
    const bool ranOut = co_await sleepFor(loop, delay);
    if (!ranOut) {
        log.push_back("cancelled");
        co_return;
    }
    log.push_back("woke");
}

TEST(Task, SleepRunsOutOnTheVirtualClock) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    Task task = sleeper(loop, log, 120ms);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    loop.advance(119ms);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(task.isActive());
    loop.advance(1ms);
    EXPECT_EQ(log.back(), "woke");
    EXPECT_FALSE(task.isActive());
}

TEST(Task, CancelOrDestroyEndsAPauseAtOnce) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    Task task = sleeper(loop, log, 120ms);
    task.cancel();
    EXPECT_EQ(log.back(), "cancelled");
    {
        Task replaced = sleeper(loop, log, 50ms);
        replaced = sleeper(loop, log, 50ms);  // assignment cancels the one it replaces
    }
    loop.advance(1s);
    // The last two entries are the replaced task and then its successor, cancelled at the end of
    // the block.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "cancelled", "start", "start", "cancelled", "cancelled"}));
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

Task awaiting(std::function<void(std::function<void(Result<int>)>)> starter, std::vector<std::string>& log) {
    Result<int> r = co_await awaitCallback<Result<int>>(starter);
    log.push_back(r.ok() ? "value " + std::to_string(r.value()) : "error " + r.error().message);
}

TEST(Task, CallbackAdaptorResumesOnceWithWhatTheCallbackReports) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    std::function<void(Result<int>)> pending;
    Task later = awaiting([&](auto done) { pending = done; }, log);
    EXPECT_TRUE(log.empty());
    pending(Result<int>(7));
    pending(Result<int>(8));  // a second completion is ignored
    // Here the callback fires inside the starter, before the coroutine has suspended, and must
    // still resume it.
    Task now = awaiting([](auto done) { done(Error{"boom"}); }, log);
    EXPECT_EQ(log, (std::vector<std::string>{"value 7", "error boom"}));
}

TEST(Task, DroppedCallbackFreesTheWaitingCoroutine) {
    std::vector<std::string> log;
    std::function<void(Result<int>)> pending;
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    {
        // The lambda takes parameters and captures nothing, because the closure is gone after this
        // statement while the parameters live in the coroutine frame.
        Task task = [](auto& pendingRef, std::shared_ptr<int> held) -> Task {
            co_await awaitCallback<Result<int>>([&](auto done) { pendingRef = done; });
            (void)held;
        }(pending, std::move(guard));
        // Without this, leaving the block would cancel the task, and the check below would not
        // test a waiting frame.
        task.detach();
    }
    EXPECT_FALSE(watch.expired());
    pending = nullptr;  // the service forgot the call: the frame and what it holds are released
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace qm
