/*
 * Drives the engine into overlapping requests and late events, and checks that the newest request
 * decides the outcome. Service calls are scripted to take time or fail, and the tests advance the
 * clock partway, issue the next request, then advance past the end. They compare the service's
 * call log, the published statuses and displays, and the frames that reached the two layers. The
 * rules under test are that service calls do not overlap, that a superseded request publishes
 * nothing more, and that only the current stream may draw.
 */
#include <gtest/gtest.h>

#include "Services/CaptureEngineTestFixture.h"
#include "Support/LogCapture.h"

namespace qm::test {
namespace {

using State = FakeCaptureStream::State;

// Requests that overlap while the service is still working, and frames or reports that arrive late.
class CaptureEngineOverlapTest : public CaptureEngineTest {
protected:
    // The base fixture has already made the engine, so subscribing here is possible. Pumping and
    // then clearing drops the value present at the start, leaving only publications caused by the
    // test.
    CaptureEngineOverlapTest() {
        displays = engine->activeDisplay().subscribe([this](const auto& d) { displayPublications.push_back(d.has_value()); });
        pump();
        displayPublications.clear();
    }
    // Only the editor's application is included, so the secret window stays out of the picture
    // without being excluded by name.
    CapturePlan editorOnlyPlan() const {
        return planWith(ContentFilter::includingApplications(displayRef(), {appRef(kEditorPID)}, {}), "editorOnly");
    }
    // Both layers are counted, so one frame that gets through adds two.
    std::size_t framesRendered() const {
        return outputLayer->renderedFrames().size() + previewLayer->renderedFrames().size();
    }

    std::vector<bool> displayPublications;  // whether each published active display was set
    // Must stay below the vector: members are destroyed in reverse order, so the subscription ends
    // before the list its callback fills.
    Subscription displays;
};

TEST_F(CaptureEngineOverlapTest, NewestOfRacingPlansWinsAndSupersededOnesNeverReachTheService) {
    // The start is still pending after the advance of 10, so both later plans arrive while the
    // service is busy. The advance of 200 leaves room for the start and the update after it.
    service->calls().script(FakeCaptureCall::startCapture, after(100));
    engine->apply(everythingPlan());
    advance(10);
    // This plan alone has a different source area. Had it reached the service, it would show up as
    // a configuration update.
    engine->apply(withoutSecretPlan(Rect{0, 0, 100, 100}));
    engine->apply(editorOnlyPlan());
    advance(200);

    EXPECT_EQ(service->streamsMade(), 1);
    const auto filters = service->calls().calls(FakeCaptureCall::updateContentFilter);
    ASSERT_EQ(filters.size(), 1u) << "the middle plan was superseded before its turn";
    EXPECT_EQ(filters[0].filter->kind(), ContentFilter::Kind::displayIncludingApplications);
    EXPECT_EQ(calls(FakeCaptureCall::updateConfiguration), 0u) << "the first and last plans share a configuration";
    // No frame has been delivered yet; here the finished update is what publishes running.
    EXPECT_EQ(status(), "running");
    // The size belongs to the last plan; the middle one would have left 100 by 100.
    EXPECT_EQ(engine->activeCanvasSize().get(), (Size{200, 100}));

    auto stream = service->lastStream();
    stream->deliverFrame();
    pump();
    EXPECT_FALSE(showsColor(*outputLayer->shownImage(), kSecretGreen));
    // The engine recorded the newest plan: applying it again reaches no call.
    service->calls().clearLog();
    engine->apply(editorOnlyPlan());
    pump();
    EXPECT_TRUE(service->calls().log().empty());
}

TEST_F(CaptureEngineOverlapTest, RacingUpdatesRunOneAtATimeAndOnlyTheNewestPublishesItsStatus) {
    auto stream = runningStream(everythingPlan());
    stream->deliverFrame();
    pump();
    statuses.clear();
    service->calls().clearLog();
    // The first update is made much slower than the configuration call that follows. If the two
    // updates ran side by side, the second plan's configuration would be done at 15, well before
    // the first plan's filter at 40.
    service->calls().script(FakeCaptureCall::updateContentFilter, after(40));
    service->calls().script(FakeCaptureCall::updateConfiguration, after(5));
    engine->apply(withoutSecretPlan());
    advance(10);
    engine->apply(planWith(editorOnlyPlan().filter, "editorLeftHalf", Rect{0, 0, 100, 100}));
    advance(100);

    // The first filter update belongs to the plan without the secret, which keeps the
    // configuration. The second plan changes both, and sends its configuration before its filter.
    EXPECT_EQ(callKinds(), (std::vector<FakeCaptureCall>{FakeCaptureCall::updateContentFilter,
                                                         FakeCaptureCall::updateConfiguration,
                                                         FakeCaptureCall::updateContentFilter}))
        << "the second update waits for the first";
    // Both updates succeed, but the first was already superseded when it finished, so one status
    // remains.
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"running"}));
    EXPECT_EQ(engine->activeCanvasSize().get(), (Size{100, 100}));
    EXPECT_EQ(stream->filter().kind(), ContentFilter::Kind::displayIncludingApplications);
    EXPECT_EQ(stream->configuration().sourceRect, (Rect{0, 0, 100, 100}));
}

TEST_F(CaptureEngineOverlapTest, EngineGoneWhileTheServiceWorksLeavesNothingBehind) {
    service->calls().script(FakeCaptureCall::startCapture, after(50));
    engine->apply(everythingPlan());
    advance(10);
    // Holding the stream here keeps it alive after the engine is gone, so that it can still send
    // events.
    auto stream = service->lastStream();
    std::weak_ptr<CaptureEngine> weak = engine;
    // This drops the last strong reference. A pending start that held one of its own would keep
    // the engine alive, and the check below would fail.
    engine.reset();
    EXPECT_TRUE(weak.expired()) << "waits hold the engine weakly";
    advance(100);
    // The service finishes the start on its own, which makes the frame and the error below real
    // late events.
    ASSERT_EQ(stream->state(), State::running);
    stream->deliverFrame();
    stream->failWithError(Error{"late"});
    pump();
    EXPECT_EQ(framesRendered(), 0u);
}

TEST_F(CaptureEngineOverlapTest, OlderStartFailingWhileANewerPlanWaitsLeavesTheNewerOneToStart) {
    LogCapture log;
    // The failure comes at 50, after the second plan has been applied at 10. It must be logged but
    // must not end in a failure status, since the newer plan is about to start.
    service->calls().script(FakeCaptureCall::startCapture, failing("first start failed", 50));
    engine->apply(everythingPlan());
    advance(10);
    engine->apply(withoutSecretPlan());
    advance(100);

    EXPECT_EQ(log->messages("Capture"), (std::vector<std::string>{"Capture start or update failed: first start failed"}));
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"starting", "starting"}))
        << "the superseded failure publishes no status";
    EXPECT_EQ(service->streamsMade(), 2);
    EXPECT_EQ(service->stream(0), nullptr) << "the failed stream is dropped";
    auto stream = service->lastStream();
    ASSERT_EQ(stream->state(), State::running);
    // The display is published once the start succeeds, before any frame has arrived.
    EXPECT_EQ(engine->activeDisplay().get(), display());
    // A finished start leaves the status at starting; the first frame turns it to running.
    stream->deliverFrame();
    pump();
    EXPECT_EQ(status(), "running");
}

// The second request supersedes the first but needs no service call of its own. If only the
// superseded start could publish the display and canvas size, neither would ever appear.
TEST_F(CaptureEngineOverlapTest, SamePlanAgainWhileItsStartIsPendingStillPublishesItsDisplay) {
    service->calls().script(FakeCaptureCall::startCapture, after(50));
    engine->apply(withoutSecretPlan());
    advance(10);
    engine->apply(withoutSecretPlan());
    advance(100);
    EXPECT_EQ(calls(FakeCaptureCall::startCapture), 1u);
    EXPECT_EQ(engine->activeDisplay().get(), display());
    EXPECT_EQ(engine->activeCanvasSize().get(), (Size{200, 100}));
    // No frame is delivered in this test: running comes from the repeated plan, which finds its
    // stream already started.
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"starting", "running"}));
}

TEST_F(CaptureEngineOverlapTest, BlankWhileAStartIsPendingWinsAndStopsTheStreamOnceStarted) {
    service->calls().script(FakeCaptureCall::startCapture, after(50));
    engine->apply(everythingPlan());
    advance(10);
    engine->blank(OutputBlankReason::panicHidden);
    // Checked without pumping, because a blank has to show at once and not wait for the pending
    // start.
    EXPECT_EQ(status(), "blank(panicHidden)");
    advance(100);

    auto stream = service->stream(0);
    // Either outcome is fine: the stream was released, or it is still held somewhere but has
    // stopped.
    EXPECT_TRUE(!stream || stream->state() == State::stopped);
    // The stop is sent after the pending start has finished, so a stream that comes up late is not
    // left capturing.
    EXPECT_EQ(calls(FakeCaptureCall::stopCapture), 1u);
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"starting", "blank(panicHidden)"}));
    EXPECT_EQ(displayPublications, (std::vector<bool>{false})) << "the superseded start publishes no display";
    EXPECT_FALSE(engine->activeCanvasSize().get());
    EXPECT_EQ(framesRendered(), 0u);
    EXPECT_FALSE(renderer->hasDisplayedFrame().get());

    // A blank lasts only until the next plan, which gets a running stream again.
    engine->apply(withoutSecretPlan());
    pump();
    EXPECT_EQ(service->lastStream()->state(), State::running);
}

TEST_F(CaptureEngineOverlapTest, PlanWhileABlankIsStoppingStartsAfterTheStop) {
    runningStream(withoutSecretPlan());
    service->calls().clearLog();
    statuses.clear();
    // The slow stop opens a gap in which the new plan arrives. Starting at once would have two
    // streams alive together.
    service->calls().script(FakeCaptureCall::stopCapture, after(40));
    engine->blank(OutputBlankReason::nothingSelected);
    engine->apply(everythingPlan());
    EXPECT_EQ(status(), "blank(nothingSelected)") << "the plan waits for the stop";
    // Exactly the length of the stop: the waiting plan has to go ahead as soon as the stop
    // completes, with no further delay.
    advance(40);

    // The stop comes first, and the plan then builds a new stream instead of reviving the old one.
    EXPECT_EQ(callKinds(), (std::vector<FakeCaptureCall>{FakeCaptureCall::stopCapture, FakeCaptureCall::makeStream,
                                                         FakeCaptureCall::addStreamOutput,
                                                         FakeCaptureCall::startCapture}));
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"blank(nothingSelected)", "starting"}));
    EXPECT_EQ(engine->activeDisplay().get(), display());
    EXPECT_EQ(service->lastStream()->state(), State::running);
}

TEST_F(CaptureEngineOverlapTest, BlankWhileAnUpdateIsInFlightStopsTheStreamAfterIt) {
    runningStream(everythingPlan());
    statuses.clear();
    service->calls().clearLog();
    service->calls().script(FakeCaptureCall::updateConfiguration, after(40));
    // This plan changes both source area and filter, so a filter update would normally follow the
    // configuration update. The blank arrives between the two.
    engine->apply(withoutSecretPlan(Rect{0, 0, 100, 100}));
    advance(10);
    engine->blank(OutputBlankReason::panicHidden);
    advance(100);

    // The filter update is absent because the plan is checked again after its first call. The
    // running call is left to finish before the stop is sent.
    EXPECT_EQ(callKinds(), (std::vector<FakeCaptureCall>{FakeCaptureCall::updateConfiguration,
                                                         FakeCaptureCall::stopCapture}))
        << "no call overlaps another, and the superseded update goes no further";
    EXPECT_EQ(statusTexts(statuses), (std::vector<std::string>{"blank(panicHidden)"}));
    EXPECT_FALSE(engine->activeDisplay().get());
    EXPECT_TRUE(service->liveStreams().empty());
}

// Panic Hide with frames of the secret window already waiting on the main loop: none of them may
// reach a layer, and the output never reports a displayed frame until a new stream delivers.
TEST_F(CaptureEngineOverlapTest, PanicHideKeepsFramesAlreadyQueuedAwayFromEveryLayer) {
    auto stream = runningStream(everythingPlan());
    stream->deliverFrame();
    pump();
    ASSERT_TRUE(showsColor(*outputLayer->shownImage(), kSecretGreen));
    const auto renderedBefore = framesRendered();
    // Cleared so that the flags checked later hold only what the blank and the queued frames
    // cause.
    frameFlags.clear();

    // The order matters: the frames are queued but not yet handled when the blank is requested, so
    // the pump runs them after it. Pumping in between would show them legitimately and test
    // nothing.
    queueFramesOnMainLoop(*stream, 3);
    engine->blank(OutputBlankReason::panicHidden);
    pump();

    // The count covers rendering, while the next checks cover what is still visible: the secret
    // frame shown earlier must be gone from both layers too.
    EXPECT_EQ(framesRendered(), renderedBefore);
    EXPECT_FALSE(outputLayer->shownImage());
    EXPECT_FALSE(previewLayer->shownImage());
    // A single false: the blank withdraws the displayed frame, and no queued frame sets the flag
    // again.
    EXPECT_EQ(frameFlags, (std::vector<bool>{false}));
    EXPECT_EQ(status(), "blank(panicHidden)");

    // Resuming starts a new stream whose frames show again.
    engine->apply(withoutSecretPlan());
    pump();
    service->lastStream()->deliverFrame();
    pump();
    ASSERT_TRUE(outputLayer->shownImage());
    EXPECT_FALSE(showsColor(*outputLayer->shownImage(), kSecretGreen));
}

// A stream whose stop failed lives on in the service: its frames and its stop report must not touch
// the output once it has been dropped, also not after a newer stream took its place.
TEST_F(CaptureEngineOverlapTest, DroppedStreamThatLivesOnCannotReachTheOutput) {
    LogCapture log;
    // The test keeps its own reference, so the stream can go on sending after the engine has let
    // go of it.
    auto old = runningStream(everythingPlan());
    old->deliverFrame();
    pump();
    // With the stop failing, the engine drops a stream that still runs, and must then ignore it by
    // identity instead of relying on its silence.
    service->calls().script(FakeCaptureCall::stopCapture, failing("stop refused"));
    engine->blank(OutputBlankReason::panicHidden);
    pump();
    ASSERT_EQ(old->state(), State::running) << "the service kept the stream going";
    const auto renderedBefore = framesRendered();

    old->deliverFrame();
    pump();
    EXPECT_EQ(framesRendered(), renderedBefore) << "frames of a dropped stream after a blank";

    engine->apply(withoutSecretPlan());
    pump();
    auto current = service->lastStream();
    // The old stream is not taken up again, although it is still running.
    ASSERT_NE(current, old);
    EXPECT_EQ(status(), "starting");
    old->deliverFrame();
    pump();
    EXPECT_EQ(framesRendered(), renderedBefore) << "frames of a replaced stream";
    EXPECT_EQ(status(), "starting") << "a stale frame does not turn the new stream running";

    current->deliverFrame();
    pump();
    EXPECT_EQ(status(), "running");
    EXPECT_FALSE(showsColor(*outputLayer->shownImage(), kSecretGreen));

    // Both records are emptied so that the checks below see only what the late stop report brings
    // about.
    log->clear();
    statuses.clear();
    old->failWithError(Error{"old stream ended"});
    pump();
    EXPECT_TRUE(statuses.empty()) << "a stop report of an old stream changes nothing";
    EXPECT_TRUE(log->messages("Capture").empty());
    EXPECT_EQ(current->state(), State::running);
    EXPECT_EQ(engine->activeDisplay().get(), display());
    // Shows that ignoring the old stream's end did not detach the current one: one more frame adds
    // one rendering per layer.
    const auto renderedNow = framesRendered();
    current->deliverFrame();
    pump();
    EXPECT_EQ(framesRendered(), renderedNow + 2) << "the current stream still reaches both layers";
}

}  // namespace
}  // namespace qm::test
