/*
 * Builds a small desktop with one red and one green window, connects the engine to fakes and
 * records what it publishes. A test makes a plan, hands it to the engine and lets the stream
 * deliver frames, which travel over the sample queue to the main loop and through the renderer to
 * the output and preview layers. The colours are the evidence: green in a layer means the secret
 * window was captured. Nothing moves until a test drains the queues, and the recorded histories
 * start empty once the constructor is done.
 */
#pragma once

// Shared set-up of the capture engine's tests: the engine on the fake desktop, with a sample queue
// the test drains by hand so it decides when frames hop to the main loop.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Model/CapturePlan.h"
#include "Model/EnumText.h"
#include "Platform/Compositor.h"
#include "Platform/Fake/FakeCaptureService.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Fake/FakeDisplayLayer.h"
#include "Platform/Fake/FakeImageLoader.h"
#include "Platform/Fake/FakeScreens.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/ManualSerialQueue.h"
#include "Services/CaptureEngine.h"
#include "Services/OutputRenderer.h"
#include "Support/StatusText.h"

namespace qm::test {

inline constexpr std::uint32_t kDisplayID = 1;
inline constexpr std::int32_t kEditorPID = 100;
inline constexpr std::int32_t kSecretPID = 200;
inline constexpr std::uint32_t kEditorWindow = 10;
inline constexpr std::uint32_t kSecretWindow = 20;
// Opaque red and opaque green have different pixel values, so a match identifies the window.
inline const Color kEditorRed{1, 0, 0, 1};
inline const Color kSecretGreen{0, 1, 0, 1};

// Whether any pixel of the image has this colour.
inline bool showsColor(const Image& image, Color color) {
    // The comparison is exact on the packed premultiplied value, so a blended or partly
    // transparent pixel does not match.
    const std::uint32_t wanted = premultipliedPixel(color);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y) == wanted) return true;
    return false;
}

// Searches every frame the layer has recorded and not just the one shown, so a colour that
// appeared for a single frame is still found. Records without an image are skipped.
inline bool anyFrameShows(const FakeDisplayLayer& layer, Color color) {
    for (const auto& frame : layer.renderedFrames())
        if (frame.image() && showsColor(*frame.image(), color)) return true;
    return false;
}

// A call that succeeds after the given time on the loop's clock.
inline FakeCallOutcome after(int ms) { return FakeCallOutcome{Milliseconds(ms), std::nullopt, false}; }
inline FakeCallOutcome failing(std::string message, int ms = 0) {
    return FakeCallOutcome{Milliseconds(ms), Error{std::move(message)}, false};
}

// One 200 x 100 point display at scale 1 with an editor window (red) and a secret window (green).
class CaptureEngineTest : public ::testing::Test {
protected:
    // Member initialisers run first, so the engine already exists when the desktop is filled; the
    // service sees the additions through the shared desktop.
    CaptureEngineTest() {
        desktop->addDisplay(CaptureDisplay{kDisplayID, Rect{0, 0, 200, 100}, 200, 100});
        desktop->addApplication(CaptureApplication{kEditorPID, "com.example.editor", "Editor"});
        desktop->addApplication(CaptureApplication{kSecretPID, "com.example.secret", "Secret"});
        // The editor spans x 10 to 90 and the secret window x 110 to 190. They do not overlap, and
        // a source rectangle 100 wide holds only the editor.
        desktop->addWindow(FakeWindow{kEditorWindow, "Draft", Rect{10, 10, 80, 60}, 0, true, true, kEditorPID,
                                      FakeWindowContent::solid(kEditorRed)});
        desktop->addWindow(FakeWindow{kSecretWindow, "Passwords", Rect{110, 10, 80, 60}, 0, true, false, kSecretPID,
                                      FakeWindowContent::solid(kSecretGreen)});
        ScreenInfo screen;
        screen.displayNumber = kDisplayID;
        screen.localizedName = "Built-in";
        screen.maximumFramesPerSecond = 60;
        screens->setScreens({screen});
        renderer->attach(outputLayer);
        renderer->attach(previewLayer);
        statusSubscription = engine->streamStatus().subscribe([this](const StreamStatus& s) { statuses.push_back(s); });
        frameFlagSubscription =
            renderer->hasDisplayedFrame().subscribe([this](const bool& v) { frameFlags.push_back(v); });
        // Whatever the subscriptions reported so far is drained and dropped; the exact history
        // comparisons in the tests rely on empty lists.
        pump();
        statuses.clear();
        frameFlags.clear();
    }

    // Runs the main loop and the sample queue until both are quiet.
    void pump() {
        // Each side can hand work to the other, so both are run until a pass finds nothing in
        // either. The plus sign runs both on every pass, where a logical or would skip the second.
        while (loop.runUntilIdle() + sampleQueue->runAll() > 0) {
        }
    }
    // Time moves first, so that completions now due fire; the pump then carries what they posted
    // to its end.
    void advance(int ms) {
        loop.advance(Milliseconds(ms));
        pump();
    }

    ShareableDisplay display() const {
        return ShareableDisplay{kDisplayID, "Built-in", Rect{0, 0, 200, 100}, Size{200, 100}, Size{200, 100}};
    }
    // A snapshot copied from the desktop; the display must have been added before.
    CaptureDisplayRef displayRef() const { return std::make_shared<const CaptureDisplay>(*desktop->display(kDisplayID)); }
    CaptureApplicationRef appRef(std::int32_t pid) const {
        return std::make_shared<const CaptureApplication>(*desktop->application(pid));
    }

    // The canvas size follows the source rectangle: a 100 x 100 rectangle gives a 100 x 100
    // canvas. The signature is tied to the filter and stays the same when only the rectangle
    // changes.
    CapturePlan planWith(ContentFilter filter, std::string signature, Rect sourceRect = Rect{0, 0, 200, 100}) const {
        return CapturePlan{std::move(filter), display(), std::move(signature), sourceRect, sourceRect.size(), true, false};
    }
    // Everything on the display, the secret window included.
    CapturePlan everythingPlan() const { return planWith(ContentFilter::excludingWindows(displayRef(), {}), "all"); }
    // Everything but the secret application.
    CapturePlan withoutSecretPlan(Rect sourceRect = Rect{0, 0, 200, 100}) const {
        return planWith(ContentFilter::excludingApplications(displayRef(), {appRef(kSecretPID)}, {}), "noSecret",
                        sourceRect);
    }

    // Running refers to the stream. No frame has been delivered yet, so the engine still reports
    // "starting" on return.
    std::shared_ptr<FakeCaptureStream> runningStream(CapturePlan plan) {
        engine->apply(std::move(plan));
        pump();
        auto stream = service->lastStream();
        // GoogleTest's ASSERT macros need a function returning void, hence EXPECT in this one.
        EXPECT_TRUE(stream && stream->state() == FakeCaptureStream::State::running);
        return stream;
    }
    // Frames in flight from the stream: handed to the sample queue and on by the bridge to the main
    // loop, where they wait.
    void queueFramesOnMainLoop(FakeCaptureStream& stream, int count) {
        for (int i = 0; i < count; ++i) EXPECT_TRUE(stream.deliverFrame());
        // Only the sample queue is drained; a pump would also run the main loop and use up the
        // waiting frames.
        sampleQueue->runAll();
    }
    std::size_t calls(FakeCaptureCall call) const { return service->calls().count(call); }
    std::vector<FakeCaptureCall> callKinds() const {
        std::vector<FakeCaptureCall> kinds;
        for (const auto& record : service->calls().log()) kinds.push_back(record.call);
        return kinds;
    }
    // The value at this moment, usable before a pump; statuses holds the publications in order.
    std::string status() const { return statusText(engine->streamStatus().get()); }

    // Members are initialised in this order, so the loop, the service, the renderer and the sample
    // queue must stay above the engine that takes them.
    ManualRunLoop loop;
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<FakeCaptureService> service = std::make_shared<FakeCaptureService>(loop, desktop);
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<FakeImageLoader> images = std::make_shared<FakeImageLoader>();
    std::shared_ptr<OutputRenderer> renderer = std::make_shared<OutputRenderer>(loop);
    std::shared_ptr<ManualSerialQueue> sampleQueue =
        std::make_shared<ManualSerialQueue>(std::string(CaptureEngine::kSampleQueueLabel));
    std::shared_ptr<CaptureEngine> engine =
        CaptureEngine::create(loop, service, screens, images, renderer, sampleQueue);
    std::shared_ptr<FakeDisplayLayer> outputLayer = std::make_shared<FakeDisplayLayer>("output");
    std::shared_ptr<FakeDisplayLayer> previewLayer = std::make_shared<FakeDisplayLayer>("preview");
    std::vector<StreamStatus> statuses;
    std::vector<bool> frameFlags;
    // Declared last and so destroyed first, before the lists their callbacks write to.
    Subscription statusSubscription;
    Subscription frameFlagSubscription;
};

}  // namespace qm::test
