/*
 * Pins down how the fake capture service lists content, composites frames and orders its replies.
 * The fixture sets up a desktop with two displays and puts the service and the usual sample queue
 * on one manual run loop, so replies and frames wait until a test runs or advances it. A typical
 * test starts a stream, delivers or ticks a frame, drains the loop and reads the recording output
 * or delegate. Delays and failures are scripted per call through service.calls(). Some tests swap
 * in a held queue or a real thread to separate queueing from delivery.
 */
#include "Platform/Fake/FakeCaptureService.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "Platform/CaptureAsync.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/ManualSerialQueue.h"
#include "Runtime/SerialQueue.h"
#include "Support/FakeDesktopBuilder.h"
#include "Support/FakeDesktopRecorders.h"

namespace qm {
namespace {

using test::windowPixel;

class FakeCaptureServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Windows go in from back to front: a later one covers an earlier one, and listings read
        // front to back as 103, 102, 201, 101, 900. Window 900 has no owner and layer -1 and
        // counts as a desktop window; 103 is off screen.
        desk.display(1, {0, 0, 100, 80}, 1)
            .display(2, {100, 0, 50, 40}, 1)
            .app(10, "Editor", "com.example.editor")
            .app(20, "Mail")
            .window(900, std::nullopt, {0, 0, 100, 80}, "Wallpaper", false, true, -1)
            .window(101, 10, {0, 0, 60, 50}, "Draft")
            .window(201, 20, {40, 30, 60, 50}, "Inbox")       // on top of 101
            .window(102, 10, {110, 0, 30, 30}, "Elsewhere")   // on display 2
            .window(103, 10, {0, 0, 10, 10}, "Hidden", false, false);
    }

    ContentFilter everything(std::uint32_t displayID = 1) const {
        return ContentFilter::excludingWindows(display(displayID), {});
    }
    // Copies the display as it stands now. The id must be one added in SetUp, because the lookup
    // result is dereferenced.
    CaptureDisplayRef display(std::uint32_t id) const {
        return std::make_shared<const CaptureDisplay>(*desk.desktop->display(id));
    }
    static StreamConfiguration configuration(int width, int height) {
        StreamConfiguration c;
        c.width = width;
        c.height = height;
        // A clear background makes an untouched pixel read 0, which tells it apart from a window.
        c.backgroundColor = Color::clear();
        return c;
    }
    // Hands back a stream that is already running. lastStream gives the fake type, whose tick and
    // deliverFrame the tests drive. Start completes on the loop, hence the drain before the state
    // check. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::shared_ptr<FakeCaptureStream> startedStream(ContentFilter filter, StreamConfiguration config) {
        const auto made = service.makeStream(std::move(filter), std::move(config), delegate);
        auto stream = service.lastStream();
        EXPECT_EQ(made, stream);
        EXPECT_TRUE(stream->addStreamOutput(output, StreamOutputType::screen, queue).ok());
        stream->startCapture([](Status s) { EXPECT_TRUE(s.ok()); });
        loop.runUntilIdle();
        EXPECT_EQ(stream->state(), FakeCaptureStream::State::running);
        return stream;
    }
    // Gives an empty Image if nothing arrived or the last buffer carries no image, as idle ones
    // do. Drain the loop after delivering, or this still returns the previous frame.
    Image lastImage() const {
        const auto buffers = output->buffers();
        EXPECT_FALSE(buffers.empty());
        if (buffers.empty() || !buffers.back().image()) return Image{};
        return *buffers.back().image();
    }

    // Order matters: the service and the sample queue take the loop, and the service takes the
    // desktop, so both must be built before them.
    ManualRunLoop loop;
    test::FakeDesktopBuilder desk;
    FakeCaptureService service{loop, desk.desktop};
    std::shared_ptr<SerialQueue> queue = std::make_shared<RunLoopSerialQueue>(loop, "samples");
    std::shared_ptr<test::RecordingStreamOutput> output = std::make_shared<test::RecordingStreamOutput>();
    std::shared_ptr<test::RecordingStreamDelegate> delegate = std::make_shared<test::RecordingStreamDelegate>();
};

std::vector<std::uint32_t> ids(const ShareableContent& content) {
    std::vector<std::uint32_t> result;
    for (const auto& w : content.windows) result.push_back(w->windowID);
    return result;
}

TEST_F(FakeCaptureServiceTest, ContentIsReadWhenTheCallCompletesOnALaterTurn) {
    std::shared_ptr<const ShareableContent> received;
    service.getShareableContent(true, true, [&](auto content, auto error) {
        EXPECT_FALSE(error);
        received = content;
    });
    EXPECT_FALSE(received);  // never inside the call
    // Added after the request but before its reply, and still listed, so the desktop is read at
    // completion, not at the call.
    desk.window(104, 20, {0, 0, 5, 5}, "Late");
    loop.runUntilIdle();
    ASSERT_TRUE(received);
    EXPECT_EQ(ids(*received), (std::vector<std::uint32_t>{104, 102, 201, 101}));
    EXPECT_EQ(received->displays.size(), 2u);
    EXPECT_EQ(received->applications.size(), 2u);
    // Windows of one process share one owner object.
    EXPECT_EQ(received->windows[1]->owningApplication, received->windows[3]->owningApplication);
}

TEST_F(FakeCaptureServiceTest, ContentOptionsSelectTheWindows) {
    struct Case {
        bool excludingDesktopWindows, onScreenWindowsOnly;
        std::vector<std::uint32_t> expected;
    };
    // The first flag drops the wallpaper 900, the second the hidden 103; the rest keep their order
    // from front to back.
    for (const Case& c : std::vector<Case>{{true, true, {102, 201, 101}},
                                           {true, false, {103, 102, 201, 101}},
                                           {false, true, {102, 201, 101, 900}},
                                           {false, false, {103, 102, 201, 101, 900}}}) {
        std::shared_ptr<const ShareableContent> received;
        service.getShareableContent(c.excludingDesktopWindows, c.onScreenWindowsOnly,
                                    [&](auto content, auto) { received = content; });
        loop.runUntilIdle();
        ASSERT_TRUE(received);
        EXPECT_EQ(ids(*received), c.expected) << c.excludingDesktopWindows << c.onScreenWindowsOnly;
    }
    const auto log = service.calls().calls(FakeCaptureCall::getShareableContent);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_FALSE(log[2].excludingDesktopWindows);
    EXPECT_TRUE(log[2].onScreenWindowsOnly);
}

// A coroutine of its own: a capturing lambda's captures would die with the lambda.
Task fetchThreeTimes(ScreenCaptureService& service, std::vector<ShareableContentResult>& results) {
    for (int i = 0; i < 3; ++i) {
        ShareableContentResult r = co_await tesselableContent(service, true, true);
        results.push_back(std::move(r));
    }
}

TEST_F(FakeCaptureServiceTest, ScriptedOutcomesApplyInOrderThenTheDefault) {
    service.calls().script(FakeCaptureCall::getShareableContent, {Milliseconds(500), Error{"Denied."}});
    // No error is scripted here, yet with the third field true the awaiting side still gets one,
    // about missing content.
    service.calls().script(FakeCaptureCall::getShareableContent, {Milliseconds(0), std::nullopt, true});
    // Declared before the task, which holds a reference to it and so must be destroyed first.
    std::vector<ShareableContentResult> results;
    Task task = fetchThreeTimes(service, results);
    // One millisecond short of the scripted 500, then the last one: the first reply is due exactly
    // at 500, and the two that follow need no time of their own.
    loop.advance(Milliseconds(499));
    EXPECT_TRUE(results.empty());
    loop.advance(Milliseconds(1));
    loop.runUntilIdle();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].error().message, "Denied.");
    EXPECT_EQ(results[1].error().message, "ScreenCaptureKit did not return any shareable content.");
    EXPECT_TRUE(results[2].ok());
}

TEST_F(FakeCaptureServiceTest, FramesCompositePermittedWindowsInStackingOrder) {
    auto stream = startedStream(ContentFilter::excludingWindows(display(1), {}), configuration(100, 80));
    ASSERT_TRUE(stream->deliverFrame());
    EXPECT_EQ(output->count(), 0u);  // on the sample queue, not inside the call
    loop.runUntilIdle();
    ASSERT_EQ(output->count(), 1u);
    EXPECT_EQ(output->buffers()[0].screenCaptureFrameStatusRawValue(), std::int64_t(FrameStatus::complete));
    const Image image = lastImage();
    ASSERT_EQ(image.width, 100);
    ASSERT_EQ(image.height, 80);
    // Window 101 covers x 0 to 60 and y 0 to 50, window 201 x 40 to 100 and y 30 to 80. The point
    // 50,40 lies in both and goes to the front one; 5,75 lies in neither.
    EXPECT_EQ(image.pixel(10, 10), windowPixel(101));
    EXPECT_EQ(image.pixel(50, 40), windowPixel(201));  // above 101 where they overlap
    EXPECT_EQ(image.pixel(5, 75), 0u);                 // transparent background; the wallpaper layer is off
    EXPECT_EQ(image.pixel(5, 5), windowPixel(101));    // the hidden window is not drawn

    desk.desktop->raise(101);
    // No stream update is needed after the raise: the stacking order is read anew for the next
    // frame.
    stream->deliverFrame();
    loop.runUntilIdle();
    EXPECT_EQ(lastImage().pixel(50, 40), windowPixel(101));
}

TEST_F(FakeCaptureServiceTest, SourceRectScalesAndKeepsOtherDisplaysOut) {
    StreamConfiguration config = configuration(100, 80);
    config.sourceRect = Rect{0, 50, 50, 30};  // display-local, below window 101
    config.backgroundColor = Color::black();
    auto stream = startedStream(everything(), config);
    stream->deliverFrame();
    loop.runUntilIdle();
    // The 50 by 30 source is stretched over the full 100 by 80: two pixels a point across, 80/30
    // down. Window 201 covers the source's whole height, so it still shows on the last row, 79.
    const Image image = lastImage();
    EXPECT_EQ(image.pixel(10, 10), 0xff000000u);
    EXPECT_EQ(image.pixel(78, 10), 0xff000000u);
    EXPECT_EQ(image.pixel(82, 10), windowPixel(201));  // 201 starts at x 40: 80 pixels in, at two a point
    EXPECT_EQ(image.pixel(90, 79), windowPixel(201));

    // A source reaching past the display is cut at its edge: display 2's window stays out.
    config.sourceRect = Rect{50, 0, 100, 80};
    // The source now spans x 50 to 150 while display 1 ends at 100. Window 102 starts at 110 on
    // the desktop, so without the cut it would appear in the right half.
    stream->updateConfiguration(config, [](Status) {});
    // The new configuration applies when the update completes, so a frame delivered before this
    // drain would still use the old one.
    loop.runUntilIdle();
    stream->deliverFrame();
    loop.runUntilIdle();
    const Image wide = lastImage();
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x) ASSERT_NE(wide.pixel(x, y), windowPixel(102)) << x << "," << y;
}

TEST_F(FakeCaptureServiceTest, TickSendsCompleteFramesOnlyAfterAChange) {
    auto stream = startedStream(everything(), configuration(20, 16));
    const auto statuses = [&] {
        std::vector<std::int64_t> result;
        for (const auto& b : output->buffers()) result.push_back(*b.screenCaptureFrameStatusRawValue());
        return result;
    };
    const auto complete = std::int64_t(FrameStatus::complete), idle = std::int64_t(FrameStatus::idle);
    // The first tick has no earlier frame to match and is complete, the second finds no change and
    // is idle. Moving a window makes the third complete; so does the filter update for the fourth,
    // though the new filter is built just like the old.
    stream->tick();
    stream->tick();
    desk.desktop->updateWindow(101, [](FakeWindow& w) { w.frame.x += 1; });
    stream->tick();
    stream->updateContentFilter(ContentFilter::excludingWindows(display(1), {}), [](Status) {});
    loop.runUntilIdle();
    stream->tick();
    loop.runUntilIdle();
    EXPECT_EQ(statuses(), (std::vector<std::int64_t>{complete, idle, complete, complete}));
    EXPECT_FALSE(output->buffers()[1].image());
}

TEST_F(FakeCaptureServiceTest, UpdatesApplyWhenTheyCompleteAndNotWhenTheyFail) {
    auto stream = startedStream(everything(), configuration(100, 80));
    std::vector<bool> results;
    const auto record = [&](Status s) { results.push_back(s.ok()); };
    service.calls().script(FakeCaptureCall::updateContentFilter, {Milliseconds(100), std::nullopt});
    service.calls().script(FakeCaptureCall::updateConfiguration, {Milliseconds(0), Error{"Bad size."}});
    stream->updateContentFilter(ContentFilter::includingApplications(display(1), {}, {}), record);
    // Sent second but finished first: it has no delay, while the filter update takes 100 ms.
    // Replies follow their own delays, not the order of the calls.
    stream->updateConfiguration(configuration(10, 10), record);
    loop.runUntilIdle();
    EXPECT_EQ(results, (std::vector<bool>{false}));
    EXPECT_EQ(stream->configuration().width, 100);
    EXPECT_EQ(stream->filter().kind(), ContentFilter::Kind::displayExcludingWindows);  // still on its way
    loop.advance(Milliseconds(100));
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(stream->filter().kind(), ContentFilter::Kind::displayIncludingApplications);
    stream->deliverFrame();
    loop.runUntilIdle();
    // The new filter includes no application and no window, so only the clear background is left.
    EXPECT_EQ(lastImage().pixel(10, 10), 0u);

    const auto log = service.calls().calls(FakeCaptureCall::updateConfiguration);
    // A failed call is logged too, with the arguments that were asked for.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].streamIndex, 0);
    EXPECT_EQ(log[0].configuration->width, 10);
}

// A sample queue whose jobs wait until the test runs them.
TEST_F(FakeCaptureServiceTest, StopLetsQueuedFramesThroughOnlyUntilItCompletes) {
    auto held = std::make_shared<ManualSerialQueue>("held");
    const auto made = service.makeStream(everything(), configuration(20, 16), delegate);
    auto stream = service.lastStream();
    ASSERT_TRUE(stream->addStreamOutput(output, StreamOutputType::screen, held).ok());
    stream->startCapture([](Status) {});
    loop.runUntilIdle();
    // Holds the stream in the stopping state for 50 ms of virtual time, so the test can act within
    // it.
    service.calls().script(FakeCaptureCall::stopCapture, {Milliseconds(50), std::nullopt});

    stream->deliverFrame();
    std::optional<bool> stopped;
    stream->stopCapture([&](Status s) { stopped = s.ok(); });
    EXPECT_EQ(stream->state(), FakeCaptureStream::State::stopping);
    EXPECT_FALSE(stream->deliverFrame());
    EXPECT_FALSE(stream->tick());
    // A ready-made buffer handed over during the stop does not reach the output either: the count
    // below stays 1.
    stream->deliver(SampleBuffer(nullptr, std::int64_t(FrameStatus::idle)));
    held->runAll();
    EXPECT_EQ(output->count(), 1u);  // made before the stop, delivered while it is under way

    // Sneak a frame onto the queue before the stop completes; it must not arrive after.
    stream->updateConfiguration(configuration(20, 16), [](Status) {});
    loop.runUntilIdle();
    // Draining the loop above did not move the clock, so 49 ms leaves the stop one short of its
    // 50.
    loop.advance(Milliseconds(49));
    EXPECT_FALSE(stopped);
    loop.advance(Milliseconds(1));
    EXPECT_EQ(stopped, true);
    EXPECT_EQ(stream->state(), FakeCaptureStream::State::stopped);
    held->runAll();
    EXPECT_EQ(output->count(), 1u);

    stream->failWithError(Error{"late"});
    loop.runUntilIdle();
    EXPECT_TRUE(delegate->errors.empty());  // no stop report after the stop completed
}

TEST_F(FakeCaptureServiceTest, AFrameStillOnTheQueueWhenStopCompletesIsDropped) {
    auto held = std::make_shared<ManualSerialQueue>("held");
    const auto made = service.makeStream(everything(), configuration(20, 16), delegate);
    auto stream = service.lastStream();
    ASSERT_TRUE(stream->addStreamOutput(output, StreamOutputType::screen, held).ok());
    stream->startCapture([](Status) {});
    loop.runUntilIdle();
    stream->deliverFrame();
    stream->stopCapture([](Status) {});
    // The stop completes while the frame still waits on the held queue. Whether a frame may go out
    // is thus decided when its job runs, not when it was queued.
    loop.runUntilIdle();
    held->runAll();
    EXPECT_EQ(output->count(), 0u);
}

TEST_F(FakeCaptureServiceTest, AFailureWhileStoppingIsStillReported) {
    auto stream = startedStream(everything(), configuration(20, 16));
    service.calls().script(FakeCaptureCall::stopCapture, {Milliseconds(50), std::nullopt});
    stream->stopCapture([](Status) {});
    // Comes before the stop completes, so the delegate hears of it and the end state is failed;
    // the later completion does not turn it into stopped.
    stream->failWithError(Error{"gone"});
    loop.advance(Milliseconds(50));
    EXPECT_EQ(delegate->errors, (std::vector<std::string>{"gone"}));
    EXPECT_EQ(stream->state(), FakeCaptureStream::State::failed);
}

TEST_F(FakeCaptureServiceTest, FailureStopsFramesAndTellsTheDelegateLater) {
    auto stream = startedStream(everything(), configuration(20, 16));
    stream->deliverFrame();
    stream->failWithError(Error{"The display went away."});
    EXPECT_TRUE(delegate->errors.empty());
    // The failure takes effect at once for new frames; only the report waits for the loop.
    EXPECT_FALSE(stream->deliverFrame());
    loop.runUntilIdle();
    EXPECT_EQ(delegate->errors, (std::vector<std::string>{"The display went away."}));
    EXPECT_EQ(output->count(), 0u);  // the queued frame found the stream gone
}

TEST_F(FakeCaptureServiceTest, StartAndOutputFailuresAndRestarts) {
    service.calls().script(FakeCaptureCall::addStreamOutput, {Milliseconds(0), Error{"No output."}});
    service.calls().script(FakeCaptureCall::startCapture, {Milliseconds(0), Error{"Not permitted."}});
    auto made = service.makeStream(everything(), configuration(20, 16), delegate);
    EXPECT_EQ(made->addStreamOutput(output, StreamOutputType::screen, queue).error().message, "No output.");
    // A scripted outcome serves one call, so the same request now succeeds. This call answers
    // directly, without a turn of the loop.
    EXPECT_TRUE(made->addStreamOutput(output, StreamOutputType::screen, queue).ok());
    std::vector<std::string> results;
    const auto record = [&](Status s) { results.push_back(s.ok() ? "ok" : s.error().message); };
    made->startCapture(record);
    loop.runUntilIdle();
    // A failed start leaves the stream startable, so the first of these two succeeds and the
    // second meets a stream already started.
    made->startCapture(record);
    made->startCapture(record);
    loop.runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::string>{"Not permitted.", "ok", "The stream has already been started."}));
    EXPECT_EQ(service.calls().count(FakeCaptureCall::startCapture), 3u);
    EXPECT_EQ(service.calls().calls(FakeCaptureCall::addStreamOutput)[1].queueLabel, "samples");
}

TEST_F(FakeCaptureServiceTest, FramesArriveOnARealSampleThread) {
    auto threadQueue = std::make_shared<ThreadSerialQueue>("samples");
    const auto made = service.makeStream(everything(), configuration(20, 16), delegate);
    auto stream = service.lastStream();
    ASSERT_TRUE(stream->addStreamOutput(output, StreamOutputType::screen, threadQueue).ok());
    stream->startCapture([](Status) {});
    loop.runUntilIdle();
    for (int i = 0; i < 5; ++i) stream->deliverFrame();
    // Frames now arrive from another thread in real time, so draining the loop once would not be
    // enough; this waits for all five, for at most five seconds.
    ASSERT_TRUE(loop.waitUntil([&] { return output->count() == 5; }, Milliseconds(5000)));
    for (const auto& id : output->threads()) EXPECT_NE(id, std::this_thread::get_id());
    stream->stopCapture([](Status) {});
    loop.runUntilIdle();
}

TEST_F(FakeCaptureServiceTest, PatternedContentKeepsItsCells) {
    desk.desktop->updateWindow(101, [](FakeWindow& w) {
        w.frame = Rect{0, 0, 40, 40};
        w.content = FakeWindowContent::checker(Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, 2, 2);
    });
    desk.desktop->removeWindow(201);
    auto stream = startedStream(everything(), configuration(100, 80));
    stream->deliverFrame();
    loop.runUntilIdle();
    const Image image = lastImage();
    // The 40 by 40 window has cells of 20 points, drawn one pixel a point. Probes at 5 and 35 lie
    // well inside them, and equal colours sit on the diagonal.
    EXPECT_EQ(image.pixel(5, 5), 0xffff0000u);
    EXPECT_EQ(image.pixel(35, 5), 0xff0000ffu);
    EXPECT_EQ(image.pixel(5, 35), 0xff0000ffu);
    EXPECT_EQ(image.pixel(35, 35), 0xffff0000u);
}

TEST_F(FakeCaptureServiceTest, DrawsTheCursorOnlyWhenAsked) {
    desk.desktop->setCursor(Point{20, 20});
    StreamConfiguration config = configuration(100, 80);
    auto stream = startedStream(everything(), config);
    stream->deliverFrame();
    loop.runUntilIdle();
    // Opaque magenta is the fake cursor, which reaches at least 5 points right of and below its
    // position 20,20. The default configuration draws it: nothing here turned it on.
    EXPECT_EQ(lastImage().pixel(25, 25), 0xffff00ffu);
    config.showsCursor = false;
    stream->updateConfiguration(config, [](Status) {});
    loop.runUntilIdle();
    stream->deliverFrame();
    loop.runUntilIdle();
    EXPECT_EQ(lastImage().pixel(25, 25), windowPixel(101));
}

}  // namespace
}  // namespace qm
