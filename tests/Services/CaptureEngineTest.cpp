/*
 * Drives the capture engine through plans, blanking and failures against a fake capture service,
 * and checks what it publishes, which service calls it makes and which pixels reach the two
 * layers. A test acts on the engine, often reads the status at once to see what is published
 * synchronously, then drains the loops with pump or advance and compares the recorded history. An
 * outcome must be scripted before the engine makes the call it applies to. Histories and the call
 * log run through the whole test, so they are cleared after set-up where only the next step should
 * count.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Services/CaptureEngineTestFixture.h"
#include "Support/LogCapture.h"

namespace qm::test {
namespace {

using State = FakeCaptureStream::State;

TEST_F(CaptureEngineTest, FirstPlanIsStartingAtOnceAndRunsOnItsFirstFrame) {
    // The 50 ms delay keeps the start pending through the first pump, so the state before its
    // completion can be checked; advance(50) then lets it complete.
    service->calls().script(FakeCaptureCall::startCapture, after(50));
    engine->apply(withoutSecretPlan());
    EXPECT_EQ(status(), "starting");
    pump();
    EXPECT_FALSE(engine->activeDisplay().get()) << "published only once the start succeeded";

    advance(50);
    EXPECT_EQ(engine->activeDisplay().get(), display());
    // The default source rectangle is 200 x 100 and planWith gives the canvas the same size.
    EXPECT_EQ(engine->activeCanvasSize().get(), (Size{200, 100}));
    EXPECT_EQ(status(), "starting") << "a new stream waits for its first frame";
    const auto made = service->calls().calls(FakeCaptureCall::makeStream);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].configuration->streamName, "Quillomere Output");
    const auto outputs = service->calls().calls(FakeCaptureCall::addStreamOutput);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].queueLabel, "morvanta.Quillomere.Capture.SampleQueue");

    // The frame goes by way of the sample queue to the main loop, so status and layers change only
    // in the pump that follows.
    ASSERT_TRUE(service->lastStream()->deliverFrame());
    pump();
    // The comparison is exact: a second "starting" published when the start completes would fail
    // here.
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"starting", "running"}));
    for (const auto* layer : {outputLayer.get(), previewLayer.get()}) {
        ASSERT_TRUE(layer->shownImage());
        EXPECT_TRUE(showsColor(*layer->shownImage(), kEditorRed));
        EXPECT_FALSE(showsColor(*layer->shownImage(), kSecretGreen));
    }
}

// The parameter tells whether a frame arrived before the same plan is applied again.
class CaptureEngineSamePlan : public CaptureEngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CaptureEngineSamePlan, PublishesRunningAndReachesNoServiceCall) {
    const bool frameArrived = GetParam();
    auto stream = runningStream(withoutSecretPlan());
    if (frameArrived) {
        stream->deliverFrame();
        pump();
    }
    EXPECT_EQ(status(), frameArrived ? "running" : "starting");
    service->calls().clearLog();
    statuses.clear();
    int displayPublications = 0;
    auto displaySubscription = engine->activeDisplay().subscribe([&](const auto&) { ++displayPublications; });
    // Anything reported by subscribing itself is drained here and the counter reset, so that only
    // publications caused by the second apply are counted.
    pump();
    displayPublications = 0;

    engine->apply(withoutSecretPlan());
    // Read before the pump, so the change is synchronous. In the case without a frame this moves
    // the status from "starting" to "running" although no frame was delivered.
    EXPECT_EQ(status(), "running");
    pump();
    EXPECT_TRUE(service->calls().log().empty());
    // One "running" is expected in both cases, even where the status was "running" already.
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"running"}));
    EXPECT_EQ(displayPublications, 0) << "the active display is not published again";
}

INSTANTIATE_TEST_SUITE_P(Engine, CaptureEngineSamePlan, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WhileRunning" : "BeforeTheFirstFrame"; });

// A change from the everything plan on the full 200 x 100 rectangle to the plan without the secret
// application. The expected calls are listed in the order they must be made.
struct PlanChange {
    const char* name;
    Rect sourceRect;
    std::vector<FakeCaptureCall> expectedCalls;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type; failures then print the case name instead of raw bytes.
void PrintTo(const PlanChange& c, std::ostream* os) { *os << c.name; }


class CaptureEnginePlanChanges : public CaptureEngineTest, public ::testing::WithParamInterface<PlanChange> {};

TEST_P(CaptureEnginePlanChanges, UpdateTheRunningStreamInPlace) {
    const PlanChange& change = GetParam();
    auto stream = runningStream(everythingPlan());
    stream->deliverFrame();
    pump();
    // Green must be visible first, otherwise its absence at the end would prove nothing about the
    // update.
    ASSERT_TRUE(showsColor(*outputLayer->shownImage(), kSecretGreen));
    service->calls().clearLog();
    statuses.clear();

    engine->apply(withoutSecretPlan(change.sourceRect));
    EXPECT_EQ(status(), "running") << "an update leaves the status alone until it is done";
    pump();
    // Order counts as well as content: with a new rectangle the configuration is updated before
    // the filter, and with the same rectangle it is not updated at all.
    EXPECT_EQ(callKinds(), change.expectedCalls);
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"running"}));
    EXPECT_EQ(engine->activeCanvasSize().get(), change.sourceRect.size());
    // The count covers the whole test, so 1 means that the original stream was updated and not
    // replaced.
    EXPECT_EQ(service->streamsMade(), 1);
    EXPECT_EQ(stream->configuration().sourceRect, change.sourceRect);

    // A new frame is needed to see the new filter. FilterOnly is the case that proves it: in the
    // 100 x 100 crop the secret window, which begins at x = 110, would be missing under either
    // filter.
    stream->deliverFrame();
    pump();
    EXPECT_FALSE(showsColor(*outputLayer->shownImage(), kSecretGreen));
    EXPECT_TRUE(showsColor(*outputLayer->shownImage(), kEditorRed));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, CaptureEnginePlanChanges,
    ::testing::Values(PlanChange{"FilterOnly", Rect{0, 0, 200, 100}, {FakeCaptureCall::updateContentFilter}},
                      PlanChange{"NewSourceRect",
                                 Rect{0, 0, 100, 100},
                                 {FakeCaptureCall::updateConfiguration, FakeCaptureCall::updateContentFilter}}),
    [](const auto& info) { return info.param.name; });

// One sample buffer and whether the engine should show it. An empty frameStatus stands for a
// buffer that carries no status.
struct FrameCase {
    const char* name;
    std::optional<std::int64_t> frameStatus;
    bool isDataReady;
    StreamOutputType type;
    bool isAccepted;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }


class CaptureEngineFrames : public CaptureEngineTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(CaptureEngineFrames, KeepsOnlyReadyScreenFramesOfAUsableStatus) {
    const FrameCase& c = GetParam();
    auto stream = runningStream(withoutSecretPlan());
    ASSERT_EQ(status(), "starting");
    // Built by hand from a real rendering, so that status and readiness can be varied while the
    // picture stays valid.
    SampleBuffer buffer(std::make_shared<const Image>(stream->render()), c.frameStatus, c.isDataReady);
    if (c.type == StreamOutputType::screen)
        stream->deliver(buffer);
    else
        engine->handleSampleBuffer(stream.get(), buffer, c.type);  // the fake has no audio output
    pump();
    // A refused buffer must leave no trace: nothing rendered on either layer, no displayed-frame
    // flag, and the status still waiting for its first frame.
    EXPECT_EQ(outputLayer->renderedFrames().size(), c.isAccepted ? 1u : 0u);
    EXPECT_EQ(previewLayer->renderedFrames().size(), c.isAccepted ? 1u : 0u);
    EXPECT_EQ(status(), c.isAccepted ? "running" : "starting");
    EXPECT_EQ(renderer->hasDisplayedFrame().get(), c.isAccepted);
}

// Absent, 0, 1 and 4 are accepted; 2, 3, 5 and 6 are refused. The last two rows use the accepted
// status 0 and change one other field each, so that field alone must cause the refusal.
INSTANTIATE_TEST_SUITE_P(Engine, CaptureEngineFrames,
                         ::testing::Values(FrameCase{"NoStatus", std::nullopt, true, StreamOutputType::screen, true},
                                           FrameCase{"Complete", 0, true, StreamOutputType::screen, true},
                                           FrameCase{"Idle", 1, true, StreamOutputType::screen, true},
                                           FrameCase{"Started", 4, true, StreamOutputType::screen, true},
                                           FrameCase{"Blank", 2, true, StreamOutputType::screen, false},
                                           FrameCase{"Suspended", 3, true, StreamOutputType::screen, false},
                                           FrameCase{"Stopped", 5, true, StreamOutputType::screen, false},
                                           FrameCase{"Unknown", 6, true, StreamOutputType::screen, false},
                                           FrameCase{"DataNotReady", 0, false, StreamOutputType::screen, false},
                                           FrameCase{"AudioOutput", 0, true, StreamOutputType::audio, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CaptureEngineTest, BlankPublishesAtOnceAndStopsTheStreamAfterwards) {
    auto stream = runningStream(withoutSecretPlan());
    stream->deliverFrame();
    pump();
    statuses.clear();
    frameFlags.clear();
    // With a stop that takes 40 ms the stream can be observed between the request and its
    // completion.
    service->calls().script(FakeCaptureCall::stopCapture, after(40));

    engine->blank(OutputBlankReason::panicHidden);
    // These checks run before any pump, so the status, the published display and size, and both
    // layers must be cleared inside blank itself.
    EXPECT_EQ(status(), "blank(panicHidden)");
    EXPECT_FALSE(engine->activeDisplay().get());
    EXPECT_FALSE(engine->activeCanvasSize().get());
    EXPECT_FALSE(outputLayer->shownImage());
    EXPECT_FALSE(previewLayer->shownImage());
    pump();
    EXPECT_EQ(stream->state(), State::stopping) << "the status shows blank before the stream has stopped";

    advance(40);
    EXPECT_EQ(stream->state(), State::stopped);
    // Covers the whole sequence: the end of the stop must not publish a second status.
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"blank(panicHidden)"}));
    EXPECT_EQ(frameFlags, (std::vector<bool>{false}));
}

TEST_F(CaptureEngineTest, BlankWithoutAStream) {
    // The before step brings a new engine into its starting state; expected holds only the
    // statuses that the later blank publishes.
    struct Case {
        const char* name;
        std::function<void()> before;
        OutputBlankReason reason;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"same reason again only clears", [this] { engine->blank(OutputBlankReason::panicHidden); },
         OutputBlankReason::panicHidden, {}},
        {"another reason is published", [this] { engine->blank(OutputBlankReason::panicHidden); },
         OutputBlankReason::nothingSelected, {"blank(nothingSelected)"}},
        {"after a failure",
         [this] {
             // The start fails during the pump after before(), which leaves the engine in the
             // failed state with no stream to stop.
             service->calls().script(FakeCaptureCall::startCapture, failing("no", 0));
             engine->apply(withoutSecretPlan());
         },
         OutputBlankReason::panicHidden, {"blank(panicHidden)"}},
        {"from idle", [] {}, OutputBlankReason::permissionMissing, {"blank(permissionMissing)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine on the shared service and renderer. Swapping it into the
        // fixture member lets the before steps reach it, while the fixture's own status
        // subscription stays with the first engine; that is why the case subscribes for itself.
        auto local = CaptureEngine::create(loop, service, screens, images, renderer, sampleQueue);
        std::swap(engine, local);
        std::vector<StreamStatus> seen;
        auto subscription = engine->streamStatus().subscribe([&](const StreamStatus& s) { seen.push_back(s); });
        c.before();
        pump();
        seen.clear();
        frameFlags.clear();
        // The log carries over from earlier cases and from the before step, so the count is
        // compared with this value and not with zero.
        const auto callsBefore = service->calls().log().size();

        engine->blank(c.reason);
        pump();
        EXPECT_EQ(statusTexts(seen), c.expected);
        EXPECT_EQ(frameFlags, (std::vector<bool>{false})) << "the renderer is cleared every time";
        EXPECT_EQ(service->calls().log().size(), callsBefore);
    }
}

TEST_F(CaptureEngineTest, FailedStopWhileBlankingIsLoggedAndTheStreamDroppedAllTheSame) {
    LogCapture log;
    auto first = runningStream(withoutSecretPlan());
    service->calls().script(FakeCaptureCall::stopCapture, failing("stop refused", 0));
    engine->blank(OutputBlankReason::nothingSelected);
    pump();
    EXPECT_EQ(log->messages("Capture"),
              (std::vector<std::string>{"Stopping capture failed while blanking output: stop refused"}));
    EXPECT_EQ(status(), "blank(nothingSelected)");

    engine->apply(withoutSecretPlan());
    EXPECT_EQ(status(), "starting");
    pump();
    // The refused stop must not lead the engine to reuse the old stream: the same plan makes a
    // second one.
    EXPECT_EQ(service->streamsMade(), 2);
    EXPECT_NE(service->lastStream(), first);
}

// stopsTheStream tells whether a stop call is expected after the failure. It is false where adding
// the output fails, since capture was not started by then.
struct FailureCase {
    const char* name;
    bool startsFromRunning;
    FakeCaptureCall failingCall;
    Rect sourceRect;
    bool stopsTheStream;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }


class CaptureEngineFailures : public CaptureEngineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CaptureEngineFailures, AreLoggedClearTheOutputAndStopTheStream) {
    const FailureCase& c = GetParam();
    LogCapture log;
    if (c.startsFromRunning) {
        runningStream(everythingPlan())->deliverFrame();
        pump();
        ASSERT_TRUE(outputLayer->shownImage());
    }
    service->calls().clearLog();
    service->calls().script(c.failingCall, failing("the call failed", 5));
    // The clean-up stop fails too, to show that its error replaces neither the logged message nor
    // the published cause.
    service->calls().script(FakeCaptureCall::stopCapture, failing("stop failed too", 0));

    engine->apply(withoutSecretPlan(c.sourceRect));
    advance(5);
    EXPECT_EQ(log->messages("Capture"), (std::vector<std::string>{"Capture start or update failed: the call failed"}));
    EXPECT_EQ(status(), "failed(the call failed)") << "the cause, not the stop's error";
    EXPECT_FALSE(engine->activeDisplay().get());
    EXPECT_FALSE(engine->activeCanvasSize().get());
    EXPECT_FALSE(outputLayer->shownImage());
    EXPECT_FALSE(renderer->hasDisplayedFrame().get());
    EXPECT_EQ(calls(FakeCaptureCall::stopCapture), c.stopsTheStream ? 1u : 0u);
    // The configuration comes first, so its failure must keep the filter update from being sent.
    if (c.failingCall == FakeCaptureCall::updateConfiguration) {
        EXPECT_EQ(calls(FakeCaptureCall::updateContentFilter), 0u);
    }
    EXPECT_TRUE(service->liveStreams().empty()) << "no stream is kept";

    statuses.clear();
    // The identical plan must start a new stream here; after a failure it does not count as
    // already applied, unlike a repeat on a live stream.
    engine->apply(withoutSecretPlan(c.sourceRect));
    pump();
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"starting"}));
    EXPECT_EQ(service->lastStream()->state(), State::running);
}

// ConfigurationUpdate needs the 100 x 100 rectangle to provoke that call; FilterUpdate keeps the
// full rectangle so that the filter is the only thing to update.
INSTANTIATE_TEST_SUITE_P(
    Engine, CaptureEngineFailures,
    ::testing::Values(FailureCase{"Start", false, FakeCaptureCall::startCapture, Rect{0, 0, 200, 100}, true},
                      FailureCase{"AddOutput", false, FakeCaptureCall::addStreamOutput, Rect{0, 0, 200, 100}, false},
                      FailureCase{"ConfigurationUpdate", true, FakeCaptureCall::updateConfiguration,
                                  Rect{0, 0, 100, 100}, true},
                      FailureCase{"FilterUpdate", true, FakeCaptureCall::updateContentFilter, Rect{0, 0, 200, 100},
                                  true}),
    [](const auto& info) { return info.param.name; });

TEST_F(CaptureEngineTest, StreamStoppedByTheServiceFailsAndTheNextPlanStartsAfresh) {
    LogCapture log;
    auto stream = runningStream(withoutSecretPlan());
    stream->deliverFrame();
    pump();
    statuses.clear();

    // The error comes from the stream itself and not as the result of a call the engine made.
    stream->failWithError(Error{"The display went away."});
    pump();
    EXPECT_EQ(log->messages("Capture"),
              (std::vector<std::string>{"Capture stream stopped with error: The display went away."}));
    EXPECT_EQ(log->entries().back().level, LogLevel::error);
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"failed(The display went away.)"}));
    EXPECT_FALSE(engine->activeDisplay().get());
    EXPECT_FALSE(outputLayer->shownImage());
    EXPECT_FALSE(renderer->hasDisplayedFrame().get());

    // The dead stream must have been forgotten, or this repeated plan would be taken for one
    // already running.
    engine->apply(withoutSecretPlan());
    EXPECT_EQ(status(), "starting");
    pump();
    EXPECT_EQ(service->streamsMade(), 2);
    EXPECT_EQ(service->lastStream()->state(), State::running);
}

}  // namespace
}  // namespace qm::test
