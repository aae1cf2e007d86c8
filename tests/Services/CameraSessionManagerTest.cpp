/*
 * Tests how CameraSessionManager turns overlay settings into at most one running camera session. A
 * request passes through an access answer, a set-up on the main loop and a blocking start on the
 * camera queue, whose result comes back to the loop before it is published. The fakes let a test
 * stop between these stages and send a newer request, a failure or a sudden end. Checks cover both
 * the published values in their order and the state of each session made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Fake/FakeCameraCaptureService.h"
#include "Runtime/ManualSerialQueue.h"
#include "Runtime/ManualRunLoop.h"
#include "Services/CameraSessionManager.h"
#include "Support/LogCapture.h"

namespace qm {
namespace {

const CameraDevice kFront{"cam-front", "Front Camera"};
const CameraDevice kDesk{"cam-desk", "Desk Camera"};

// Fields not named here keep their defaults, so two calls with the same camera give the same
// settings.
CameraOverlayConfiguration overlay(std::optional<std::string> deviceID, bool enabled = true) {
    CameraOverlayConfiguration configuration;
    configuration.isEnabled = enabled;
    configuration.cameraDeviceID = std::move(deviceID);
    return configuration;
}

// Holds one manager with two known cameras and records what it publishes. Tests that need other
// conditions replace camera, queue and manager and then call record again.
class CameraSessionManagerTest : public ::testing::Test {
  protected:
    CameraSessionManagerTest() {
        camera->addDevice(kFront);
        camera->addDevice(kDesk);
        record(*manager);
    }
    // Follows the given manager in place of the previous one. Clearing the subscriptions first
    // keeps late values of a replaced manager out of the list. The loop then runs because current
    // values arrive on a later turn, and they are discarded so that the list starts with the next
    // change.
    void record(CameraSessionManager& m) {
        subscriptions.clear();
        subscriptions.push_back(m.isRunning().subscribe(
            [this](const bool& running) { published.push_back(running ? "running" : "not running"); }));
        subscriptions.push_back(m.currentDeviceID().subscribe([this](const std::optional<std::string>& id) {
            published.push_back("device " + id.value_or("none"));
        }));
        loop.runUntilIdle();
        published.clear();  // the values current at subscription
    }
    // Runs the main loop and the camera queue until neither has work left.
    void settle() {
        // The two must alternate: a finished start posts its result to the loop, and handling that
        // result can queue a stop. The loop runs first so that set-ups still pending there can
        // queue their start.
        loop.runUntilIdle();
        while (queue->runAll() > 0) loop.runUntilIdle();
    }
    // Gives null for a session that was never made, so a test can assert on it instead of reading
    // past the end.
    std::shared_ptr<FakeCameraSession> session(std::size_t index) const {
        return index < camera->sessions().size() ? camera->sessions()[index] : nullptr;
    }
    // Only errors of this category count, so other log entries do not disturb the exact
    // comparisons.
    std::vector<std::string> cameraErrors() {
        std::vector<std::string> lines;
        for (const auto& entry : logs->entries())
            if (entry.category == "Camera" && entry.level == LogLevel::error) lines.push_back(entry.message);
        return lines;
    }

    // The order of these members matters. The manager's initialiser uses the loop, the camera and
    // the queue, so they come before it; destruction runs backwards, which ends the subscriptions
    // before the list they write to.
    ManualRunLoop loop;
    test::LogCapture logs;
    std::shared_ptr<FakeCameraCaptureService> camera = std::make_shared<FakeCameraCaptureService>();
    std::shared_ptr<ManualSerialQueue> queue = std::make_shared<ManualSerialQueue>();
    std::shared_ptr<CameraSessionManager> manager = CameraSessionManager::create(loop, camera, queue);
    std::vector<std::string> published;
    SubscriptionBag subscriptions;
};

// The stopped state is published for each of these requests, even though nothing was running
// before. No access is requested, so a user without a chosen camera sees no prompt.
TEST_F(CameraSessionManagerTest, NoUsableCameraStopsAndPublishesTheStoppedState) {
    struct Case {
        const char* name;
        CameraOverlayConfiguration configuration;
    };
    const Case cases[] = {
        {"overlay disabled", overlay(kFront.uniqueID, false)},
        {"empty camera identifier", overlay("")},
        {"no camera chosen", overlay(std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        published.clear();
        manager->apply(c.configuration);
        settle();
        EXPECT_EQ(published, (std::vector<std::string>{"not running", "device none"}));
        EXPECT_FALSE(manager->isRunning().get());
        EXPECT_EQ(manager->captureSession(), nullptr);
    }
    EXPECT_EQ(camera->accessRequestCount(), 0);
    EXPECT_TRUE(camera->sessions().empty());
}

// The session is stored before it runs. Until the start has returned and the loop has handled the
// result, the manager reports that it is not running.
TEST_F(CameraSessionManagerTest, AnEnabledOverlayRunsItsCameraOnceTheBlockingStartReturns) {
    manager->apply(overlay(kFront.uniqueID));
    loop.runUntilIdle();
    // Set up and stored, its start still waiting on the camera queue.
    ASSERT_NE(session(0), nullptr);
    EXPECT_EQ(manager->captureSession(), session(0));
    EXPECT_FALSE(session(0)->isRunning());
    EXPECT_FALSE(manager->isRunning().get());
    EXPECT_EQ(queue->pendingJobs(), 1u);

    settle();
    EXPECT_TRUE(session(0)->isRunning());
    EXPECT_TRUE(manager->isRunning().get());
    EXPECT_EQ(manager->currentDeviceID().get(), kFront.uniqueID);
    // The stop published by start comes first; then running, then the camera.
    EXPECT_EQ(published,
              (std::vector<std::string>{"not running", "device none", "running", "device cam-front"}));
    ASSERT_EQ(session(0)->inputs().size(), 1u);
    EXPECT_EQ(session(0)->inputs()[0]->device(), kFront);
    EXPECT_EQ(session(0)->outputs().size(), 1u);
    EXPECT_TRUE(cameraErrors().empty());
}

TEST_F(CameraSessionManagerTest, OtherSettingsOfTheRunningCameraLeaveTheSessionAlone) {
    manager->apply(overlay(kFront.uniqueID));
    settle();
    published.clear();
    // Each copy differs from the running settings in one field other than the camera. Restarting
    // for these would make the picture flicker while the user moves or resizes the overlay.
    std::vector<CameraOverlayConfiguration> changes(5, overlay(kFront.uniqueID));
    changes[0].position = CameraPosition::topLeft;
    changes[1].sizeScale = 2.25;
    changes[2].shape = CameraShape::roundedSquare;
    changes[3].isMirrored = true;
    changes[4].marginLeft = 12;
    for (const auto& change : changes) manager->apply(change);
    settle();
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(camera->sessions().size(), 1u);
    EXPECT_EQ(camera->accessRequestCount(), 1);
    EXPECT_EQ(session(0)->stopCount(), 0);
    EXPECT_TRUE(manager->isRunning().get());
}

TEST_F(CameraSessionManagerTest, SwitchingCamerasDropsTheOldSessionAtOnceAndStopsItOnTheQueue) {
    manager->apply(overlay(kFront.uniqueID));
    settle();
    published.clear();

    manager->apply(overlay(kDesk.uniqueID));
    // Read before the loop or the queue runs, so this is what apply does immediately: state reset,
    // inputs and outputs removed. Only the blocking stop is left to the queue.
    EXPECT_FALSE(manager->isRunning().get());
    EXPECT_FALSE(manager->currentDeviceID().get().has_value());
    EXPECT_TRUE(session(0)->inputs().empty());
    EXPECT_TRUE(session(0)->outputs().empty());
    EXPECT_TRUE(session(0)->isRunning());  // its stop waits on the camera queue
    // Compares with the old session, not with null, and so leaves open whether the new one is
    // already stored.
    EXPECT_NE(manager->captureSession(), session(0));

    settle();
    EXPECT_FALSE(session(0)->isRunning());
    EXPECT_EQ(session(0)->stopCount(), 1);
    ASSERT_NE(session(1), nullptr);
    EXPECT_TRUE(session(1)->isRunning());
    EXPECT_EQ(manager->captureSession(), session(1));
    EXPECT_EQ(manager->currentDeviceID().get(), kDesk.uniqueID);
    EXPECT_EQ(published,
              (std::vector<std::string>{"not running", "device none", "running", "device cam-desk"}));
}

// Each row breaks one stage of the set-up and names the single error line it must log. Afterwards
// no session may be stored or running, and repeating the same request must start over instead of
// being taken for one already handled.
TEST_F(CameraSessionManagerTest, AFailedSetUpLogsStoresNothingAndTheNextApplyTriesAgain) {
    struct Case {
        const char* name;
        std::function<void(FakeCameraCaptureService&)> arrange;
        std::string deviceID;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"camera not connected", [](FakeCameraCaptureService&) {}, "cam-gone",
         "Camera device not found: cam-gone"},
        {"access denied",
         [](FakeCameraCaptureService& c) { c.setAuthorizationStatus(CameraAuthorizationStatus::denied); },
         kFront.uniqueID, "Camera access denied by user."},
        {"user refuses the prompt",
         [](FakeCameraCaptureService& c) {
             c.setAuthorizationStatus(CameraAuthorizationStatus::notDetermined);
             c.setUserAnswer(false);
         },
         kFront.uniqueID, "Camera access denied by user."},
        {"input cannot be made",
         [](FakeCameraCaptureService& c) { c.failInput(kFront.uniqueID, Error{"Device busy"}); },
         kFront.uniqueID, "Failed to create camera input: Device busy"},
        {"input cannot be added", [](FakeCameraCaptureService& c) { c.setSessionsAcceptInputs(false); },
         kFront.uniqueID, "Cannot add camera input to session."},
        // Its start returns, but the camera sends nothing: no overlay may show it.
        {"session does not start", [](FakeCameraCaptureService& c) { c.setSessionsStart(false); },
         kFront.uniqueID, "Camera session failed: The camera did not start."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs->clear();
        camera = std::make_shared<FakeCameraCaptureService>();
        camera->addDevice(kFront);
        // Arranged before the manager exists, so the fault is in place for its first request.
        c.arrange(*camera);
        manager = CameraSessionManager::create(loop, camera, queue);
        record(*manager);

        manager->apply(overlay(c.deviceID));
        settle();
        EXPECT_EQ(cameraErrors(), std::vector<std::string>{c.line});
        // One pair only: it comes from the stop at the beginning of the request, and the failure
        // adds no second one.
        EXPECT_EQ(published, (std::vector<std::string>{"not running", "device none"}));
        EXPECT_FALSE(manager->isRunning().get());
        EXPECT_EQ(manager->captureSession(), nullptr);
        EXPECT_EQ(camera->runningSessionCount(), 0);
        for (const auto& made : camera->sessions()) {
            EXPECT_TRUE(made->inputs().empty());
            EXPECT_TRUE(made->outputs().empty());
            // Covers both kinds of failure: a session dropped before its start has zero of each.
            EXPECT_EQ(made->stopCount(), made->startCount());  // a failed start is stopped too
        }

        // From the start again, access request included.
        manager->apply(overlay(c.deviceID));
        settle();
        // This holds for the unconnected camera as well, so access is requested before the device
        // is looked up.
        EXPECT_EQ(camera->accessRequestCount(), 2);
        EXPECT_EQ(cameraErrors(), (std::vector<std::string>{c.line, c.line}));
    }
}

// The output is optional, unlike the input: without it the session still starts, and no error is
// logged.
TEST_F(CameraSessionManagerTest, ASessionThatTakesNoOutputRunsWithoutOne) {
    camera->setSessionsAcceptOutputs(false);
    manager->apply(overlay(kFront.uniqueID));
    settle();
    EXPECT_TRUE(manager->isRunning().get());
    EXPECT_TRUE(session(0)->outputs().empty());
    EXPECT_EQ(session(0)->inputs().size(), 1u);
    EXPECT_TRUE(cameraErrors().empty());
}

// Requests that arrive while a set-up waits for the access answer or for the blocking start. When
// everything has settled, only the newest request's camera may run, once, and the published state
// must describe it.
TEST_F(CameraSessionManagerTest, TheNewestRequestWinsOverASetUpInProgress) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "front", "desk", "off", "answer" (held access), "loop", "queue"
        std::optional<std::string> runningDevice;
        std::size_t sessionsMade;
        int accessRequests;
    };
    // A session is made only after the access answer, and answers to outdated requests make none.
    // So front, desk, front, answer gives three access requests but one session. Repeating the
    // camera of a set-up in progress adds no request, which is why the burst rows count one. An
    // "off" abandons the set-up, so turning the overlay on again asks a second time.
    const std::vector<Case> cases = {
        {"off while waiting for access", {"front", "off", "answer"}, std::nullopt, 0, 1},
        {"off while the start is queued", {"front", "answer", "loop", "off"}, std::nullopt, 1, 1},
        {"off after the start returned", {"front", "answer", "loop", "queue", "off"}, std::nullopt, 1, 1},
        {"burst while waiting for access",
         {"front", "front", "front", "front", "answer"},
         kFront.uniqueID,
         1,
         1},
        {"burst while the start is queued",
         {"front", "answer", "loop", "front", "front"},
         kFront.uniqueID,
         1,
         1},
        {"another camera while waiting for access", {"front", "desk", "answer"}, kDesk.uniqueID, 1, 2},
        {"another camera while the start is queued",
         {"front", "answer", "loop", "desk", "answer"},
         kDesk.uniqueID,
         2,
         2},
        {"back to the first camera", {"front", "desk", "front", "answer"}, kFront.uniqueID, 1, 3},
        {"off and on again while waiting", {"front", "off", "front", "answer"}, kFront.uniqueID, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera = std::make_shared<FakeCameraCaptureService>();
        camera->addDevice(kFront);
        camera->addDevice(kDesk);
        // Answers wait until the "answer" step, which opens the gap in which newer requests can
        // arrive.
        camera->setHoldsAccessAnswers(true);
        // A replaced manager may still queue a stop when it is destroyed. That job goes to its own
        // old queue and cannot mix with this case.
        queue = std::make_shared<ManualSerialQueue>();
        manager = CameraSessionManager::create(loop, camera, queue);
        record(*manager);

        double size = 1;
        for (const auto& step : c.steps) {
            if (step == "front" || step == "desk") {
                auto configuration = overlay(step == "front" ? kFront.uniqueID : kDesk.uniqueID);
                // The size changes with each step, so no two requests are equal. A manager that
                // compared whole settings instead of the camera would fail the burst rows.
                configuration.sizeScale = size += 0.1;  // a slider being dragged
                manager->apply(configuration);
            } else if (step == "off") {
                manager->apply(overlay(kFront.uniqueID, false));
            } else if (step == "answer") {
                camera->answerHeldAccessRequests();
            } else if (step == "loop") {
                loop.runUntilIdle();
            } else if (step == "queue") {
                queue->runAll();
            }
        }
        settle();

        EXPECT_EQ(manager->currentDeviceID().get(), c.runningDevice);
        EXPECT_EQ(manager->isRunning().get(), c.runningDevice.has_value());
        EXPECT_EQ(camera->sessions().size(), c.sessionsMade);
        EXPECT_EQ(camera->accessRequestCount(), c.accessRequests);
        EXPECT_EQ(camera->runningSessionCount(), c.runningDevice ? 1 : 0);
        for (const auto& made : camera->sessions()) {
            // Without a winner captureSession is null, so each session made falls into the other
            // branch and must be stopped and stripped of its input.
            if (made == manager->captureSession()) {
                EXPECT_EQ(made->startCount(), 1);
                ASSERT_EQ(made->inputs().size(), 1u);
                EXPECT_EQ(made->inputs()[0]->device().uniqueID, c.runningDevice);
            } else {
                EXPECT_FALSE(made->isRunning());
                EXPECT_TRUE(made->inputs().empty());
            }
        }
        EXPECT_EQ(manager->captureSession() != nullptr, c.runningDevice.has_value());
        // No camera but the winner was ever announced.
        for (const auto& line : published) {
            if (line.starts_with("device ") && line != "device none") {
                // In the rows that end switched off, the expected text becomes "device none",
                // which the condition above excludes, so a single announced camera fails the test.
                // This includes the row where the start had returned but the loop had not yet
                // delivered it.
                EXPECT_EQ(line, "device " + c.runningDevice.value_or("none"));
            }
        }
    }
}

// A camera unplugged or a stream that fails while the overlay shows: the overlay must not go on
// showing a camera that sends nothing, and the user's next change opens the camera again.
TEST_F(CameraSessionManagerTest, ASessionThatEndsByItselfIsDroppedUnlessANewerRequestReplacedIt) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "front", "desk", "loop", "queue", "end 0" (session 0 ends by itself)
        std::optional<std::string> runningDevice;
    };
    // In the second row the start has finished on the queue but the loop has not seen the result,
    // so the end must also defeat a success still under way. In the third row the end belongs to a
    // session already replaced and must not stop the new camera.
    const std::vector<Case> cases = {
        {"while running", {"front", "loop", "queue", "loop", "end 0"}, std::nullopt},
        {"before its start was handed back", {"front", "loop", "queue", "end 0"}, std::nullopt},
        {"after another camera replaced it", {"front", "loop", "queue", "loop", "desk", "end 0"}, kDesk.uniqueID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera = std::make_shared<FakeCameraCaptureService>();
        camera->addDevice(kFront);
        camera->addDevice(kDesk);
        queue = std::make_shared<ManualSerialQueue>();
        manager = CameraSessionManager::create(loop, camera, queue);
        record(*manager);
        for (const auto& step : c.steps) {
            if (step == "front" || step == "desk") {
                manager->apply(overlay(step == "front" ? kFront.uniqueID : kDesk.uniqueID));
            } else if (step == "loop") {
                loop.runUntilIdle();
            } else if (step == "queue") {
                queue->runAll();
            } else if (step == "end 0") {
                ASSERT_NE(session(0), nullptr);
                session(0)->endByItself();
            }
        }
        settle();
        EXPECT_EQ(manager->currentDeviceID().get(), c.runningDevice);
        EXPECT_EQ(manager->isRunning().get(), c.runningDevice.has_value());
        EXPECT_EQ(manager->captureSession() != nullptr, c.runningDevice.has_value());
        EXPECT_EQ(camera->runningSessionCount(), c.runningDevice ? 1 : 0);
        ASSERT_FALSE(published.empty());
        // The running flag is published before the device, so the last line names the final
        // camera.
        EXPECT_EQ(published.back(), "device " + c.runningDevice.value_or("none"));

        // The same settings again open the camera anew.
        manager->apply(overlay(c.runningDevice.value_or(kFront.uniqueID)));
        settle();
        EXPECT_TRUE(manager->isRunning().get());
        EXPECT_EQ(camera->runningSessionCount(), 1);
    }
}

TEST_F(CameraSessionManagerTest, DestructionStopsAStoredSessionWithoutPublishing) {
    manager->apply(overlay(kFront.uniqueID));
    settle();
    // Fetched before the reset, because the test goes on watching this session after its manager
    // is gone.
    auto running = session(0);
    published.clear();
    manager.reset();
    // The destructor does not wait for the blocking stop; it leaves the job on the queue, which
    // settle then runs.
    EXPECT_TRUE(running->isRunning());
    settle();
    EXPECT_FALSE(running->isRunning());
    EXPECT_EQ(running->inputs().size(), 1u);  // nothing removed
    EXPECT_TRUE(published.empty());
}

TEST_F(CameraSessionManagerTest, StartAndStopRunOnARealCameraThread) {
    // The recorder still follows the replaced manager, so this test reads the state directly. Real
    // threads finish at no fixed moment, hence waitUntil, with five seconds as the upper bound and
    // not as a delay.
    manager = CameraSessionManager::create(loop, camera, std::make_shared<ThreadSerialQueue>("camera"));
    manager->apply(overlay(kFront.uniqueID));
    ASSERT_TRUE(loop.waitUntil([&] { return manager->isRunning().get(); }, Milliseconds(5000)));
    auto running = session(0);
    EXPECT_TRUE(running->isRunning());
    manager->apply(overlay(kFront.uniqueID, false));
    ASSERT_TRUE(loop.waitUntil([&] { return !running->isRunning(); }, Milliseconds(5000)));
    EXPECT_EQ(running->stopCount(), 1);
    EXPECT_FALSE(manager->isRunning().get());
}

}  // namespace
}  // namespace qm
