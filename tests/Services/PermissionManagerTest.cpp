/*
 * Drives PermissionManager against a fake probe, fake application events and a fake settings
 * opener, with a hand-run loop so that a test decides when queued work happens. The fixture builds
 * the manager, drops the value delivered on subscription and leaves the later publications in a
 * list, which tests compare whole, so a missing or extra one fails. A request goes from the caller
 * through a serial queue to the probe, and its answer comes back through the loop to the state,
 * the log and the completion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Fake/FakeApplicationEvents.h"
#include "Platform/Fake/FakePermissionProbe.h"
#include "Platform/Fake/FakeSettingsOpener.h"
#include "Runtime/ManualRunLoop.h"
#include "Services/PermissionManager.h"
#include "Support/LogCapture.h"

namespace qm {
namespace {

using State = ScreenRecordingPermissionState;

class PermissionManagerTest : public ::testing::Test {
  protected:
    // Without a queue of its own, a manager gets one that runs on the test's loop, so a request
    // waits until the loop is run. The probe is taken as it is at this call; a test that wants
    // another one must replace it first.
    std::shared_ptr<PermissionManager> makeManager(std::shared_ptr<SerialQueue> queue = nullptr) {
        if (!queue) queue = std::make_shared<RunLoopSerialQueue>(loop, "permission");
        return PermissionManager::create(loop, probe, events, std::move(queue), opener);
    }
    // The loop has to run before the list is cleared, or the value delivered on subscription would
    // turn up later among the publications a test compares.
    void record(PermissionManager& manager) {
        subscription = manager.state().subscribe([this](const State& s) { published.push_back(s); });
        loop.runUntilIdle();
        published.clear();  // the value current at subscription
    }
    std::vector<std::string> logLines() { return logs->messages("Permission"); }

    ManualRunLoop loop;
    test::LogCapture logs;
    std::shared_ptr<FakePermissionProbe> probe = std::make_shared<FakePermissionProbe>();
    FakeApplicationEvents events;
    std::shared_ptr<FakeSettingsOpener> opener = std::make_shared<FakeSettingsOpener>();
    std::vector<State> published;
    Subscription subscription;
};

TEST_F(PermissionManagerTest, IsCheckedWithoutAskingBeforeCreationReturns) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        probe->setGranted(held);
        auto manager = makeManager();
        // The loop has not run yet, so this value can only come from a check made during creation.
        EXPECT_EQ(manager->state().get(), held ? State::granted : State::missing);
        std::vector<State> seen;
        auto s = manager->state().subscribe([&](const State& value) { seen.push_back(value); });
        loop.runUntilIdle();
        EXPECT_EQ(seen, std::vector<State>{held ? State::granted : State::missing});
    }
    // Both rounds share one probe, so this covers the two managers together.
    EXPECT_EQ(probe->requestCount(), 0);
}

TEST_F(PermissionManagerTest, EveryActivationPublishesTheStateAgain) {
    auto manager = makeManager();
    record(*manager);
    events.becomeActive();
    events.becomeActive();
    probe->setGranted(true);  // granted in the system's settings: seen at the next activation only
    loop.runUntilIdle();
    // The loop ran after the probe had changed, yet the state is still missing: the two
    // activations read the probe when they happened, not when the loop delivered their results.
    EXPECT_EQ(manager->state().get(), State::missing);
    events.becomeActive();
    loop.runUntilIdle();
    EXPECT_EQ(published, (std::vector<State>{State::missing, State::missing, State::granted}));
}

TEST_F(PermissionManagerTest, ARequestPublishesAndLogsTheAnswer) {
    struct Case {
        const char* name;
        bool heldBefore;
        bool answer;
        State after;
        const char* line;
    };
    const Case cases[] = {
        {"denied", false, false, State::missing, "Screen Recording access request completed: false"},
        {"granted", false, true, State::granted, "Screen Recording access request completed: true"},
        {"already held", true, true, State::granted, "Screen Recording access request completed: true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs->clear();
        // A new probe, installed before makeManager, starts the request count at zero again and
        // leaves no scripted answer over from the previous case.
        probe = std::make_shared<FakePermissionProbe>(c.heldBefore);
        probe->scriptRequestAnswer(c.answer);
        auto manager = makeManager();
        record(*manager);

        bool completed = false;
        manager->requestAccess([&] {
            completed = true;
            EXPECT_EQ(manager->state().get(), c.after);  // the state is set before the caller resumes
        });
        EXPECT_EQ(probe->requestCount(), 0);  // not on the caller's turn
        loop.runUntilIdle();
        EXPECT_TRUE(completed);
        EXPECT_EQ(probe->requestCount(), 1);
        // One entry is expected even where the answer changes nothing: in the denied case missing
        // is published over missing.
        EXPECT_EQ(published, std::vector<State>{c.after});
        EXPECT_EQ(logLines(), std::vector<std::string>{c.line});
        ASSERT_EQ(logs->entries().size(), 1u);
        EXPECT_EQ(logs->entries()[0].level, LogLevel::info);
    }
}

TEST_F(PermissionManagerTest, TheBlockingRequestRunsOffTheMainThreadAndItsAnswerOnIt) {
    auto manager = makeManager(std::make_shared<ThreadSerialQueue>("permission request"));
    probe->scriptRequestAnswer(true);
    std::thread::id completionThread;
    bool completed = false;
    manager->requestAccess([&] {
        completionThread = std::this_thread::get_id();
        completed = true;
    });
    // The answer comes from another thread, so the loop must keep running while the test waits.
    // The assertion ends the test after 5000 ms, before completionThread is compared unset.
    ASSERT_TRUE(loop.waitUntil([&] { return completed; }, Milliseconds(5000)));
    EXPECT_NE(probe->requestThread(), std::this_thread::get_id());
    EXPECT_EQ(completionThread, std::this_thread::get_id());
    EXPECT_EQ(manager->state().get(), State::granted);
}

TEST_F(PermissionManagerTest, OverlappingRequestsEachApplyTheirOwnAnswer) {
    auto manager = makeManager();
    record(*manager);
    // The answers are used in the order they are scripted: false for the first request, true for
    // the second.
    probe->scriptRequestAnswer(false);
    probe->scriptRequestAnswer(true);
    int completions = 0;
    manager->requestAccess([&] { ++completions; });
    manager->requestAccess([&] { ++completions; });
    loop.runUntilIdle();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(published, (std::vector<State>{State::missing, State::granted}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Screen Recording access request completed: false",
                                                    "Screen Recording access request completed: true"}));
}

TEST_F(PermissionManagerTest, AfterTheManagerIsGoneNothingReachesIt) {
    auto manager = makeManager();
    EXPECT_EQ(events.observerCount(), 1u);
    bool completed = false;
    manager->requestAccess([&] { completed = true; });
    // The loop has not run since the request, so its work is still queued and outlives the
    // manager.
    manager.reset();
    EXPECT_EQ(events.observerCount(), 0u);

    // Creation has already checked the probe, so the count is taken here; a rise from now on would
    // mean that the activation still reached the manager.
    const int checks = probe->preflightCount();
    events.becomeActive();
    loop.runUntilIdle();
    EXPECT_EQ(probe->preflightCount(), checks);
    // The waiting caller still resumes; nothing is logged for a manager that no longer exists.
    EXPECT_TRUE(completed);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(PermissionManagerTest, SystemSettingsOpenAtTheScreenRecordingPane) {
    auto manager = makeManager();
    for (bool canOpen : {true, false}) {
        opener->setCanOpen(canOpen);
        manager->openSystemSettings();
    }
    const std::string address =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    // The same address is tried in both rounds, so a failure to open it leads to no other address.
    EXPECT_EQ(opener->openedAddresses(), (std::vector<std::string>{address, address}));
    EXPECT_EQ(manager->state().get(), State::missing);
}

}  // namespace
}  // namespace qm
