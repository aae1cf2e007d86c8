// Main-thread cost of the frame path: the fake stream delivers 1920x1080 frames at 60 per second for
// 10 seconds through a real sample-queue thread; each frame's main-loop job (engine checks and the
// renderer's fan-out to two layers) is timed. Prints name=value lines, main_thread_ms_p99 last.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Fake/FakeCaptureService.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Fake/FakeImageLoader.h"
#include "Platform/Fake/FakeScreens.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Services/CaptureEngine.h"
#include "Services/OutputRenderer.h"

using namespace qm;
using Clock = std::chrono::steady_clock;

namespace {

// Times every job that arrives from another thread: here, only the frames handed over by the bridge.
class TimingRunLoop final : public RunLoop {
public:
    // Work posted on the loop's own thread passes straight through and is not timed.
    void post(std::function<void()> fn) override { inner.post(std::move(fn)); }
    TimerHandle postAfter(Milliseconds delay, std::function<void()> fn) override {
        return inner.postAfter(delay, std::move(fn));
    }
    void postFromAnyThread(std::function<void()> fn) override {
        // The clock starts inside the job, when the loop runs it, so time spent waiting in the
        // queue is not counted. The samples are written only on the thread that runs the loop and
        // need no lock. The job holds a pointer to this object, which must outlive it.
        inner.postFromAnyThread([this, fn = std::move(fn)] {
            const auto start = Clock::now();
            fn();
            if (isMeasuring) samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        });
    }
    MonotonicTime now() const override { return inner.now(); }

    // Left open so that main() can drive the loop directly; the engine and the renderer see only
    // the timing wrapper.
    ManualRunLoop inner;
    bool isMeasuring = false;
    std::vector<double> samples;
};

// Keeps the newest frame only, as a view does.
class LatestFrameLayer final : public DisplayLayer {
public:
    void enqueue(const SampleBuffer& buffer) override {
        // Replaces the previous buffer, so at most one is held. main() compares its image with the
        // one it sent.
        latest = buffer;
        ++frames;
    }
    void flush() override {}
    // Drops the held buffer but leaves the count alone, because main() waits for exact totals.
    void flushAndRemoveImage() override { latest = SampleBuffer(); }
    // Reports a working layer at all times, so no layer failure enters the measurement.
    DisplayLayerStatus status() const override { return DisplayLayerStatus::rendering; }
    void setVideoGravity(VideoGravity) override {}
    void setBackgroundColor(Color) override {}
    void setOpaque(bool) override {}

    SampleBuffer latest;
    int frames = 0;
};

// Picks the nearest rank: for 600 values, 0.99 gives 0.99 * 599 + 0.5 = 593.51, so index 593, and
// 0.5 gives index 300.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main() {
    constexpr int kFramesPerSecond = 60;
    constexpr int kSeconds = 10;
    constexpr int kFrames = kFramesPerSecond * kSeconds;

    // Declared first, so it is destroyed after the queue and the engine, whose jobs refer to it.
    TimingRunLoop loop;
    auto desktop = std::make_shared<FakeDesktop>();
    desktop->addDisplay(CaptureDisplay{1, Rect{0, 0, 1920, 1080}, 1920, 1080});
    desktop->addApplication(CaptureApplication{100, "com.example.editor", "Editor"});
    desktop->addWindow(FakeWindow{10, "Draft", Rect{100, 80, 1200, 800}, 0, true, true, 100,
                                  FakeWindowContent::checker(Color{1, 0, 0, 1}, Color{1, 1, 1, 1}, 8, 6)});
    auto service = std::make_shared<FakeCaptureService>(loop, desktop);
    auto screens = std::make_shared<FakeScreens>();
    auto renderer = std::make_shared<OutputRenderer>(loop);
    // A real thread, so each frame crosses to the loop through postFromAnyThread(), the one path
    // that is timed.
    auto sampleQueue = std::make_shared<ThreadSerialQueue>(std::string(CaptureEngine::kSampleQueueLabel));
    auto engine = CaptureEngine::create(loop, service, screens, std::make_shared<FakeImageLoader>(), renderer,
                                        sampleQueue);
    auto output = std::make_shared<LatestFrameLayer>();
    auto preview = std::make_shared<LatestFrameLayer>();
    renderer->attach(output);
    renderer->attach(preview);

    const ShareableDisplay display{1, "Display", Rect{0, 0, 1920, 1080}, Size{1920, 1080}, Size{1920, 1080}};
    // Needs display 1 to have been added above, since the result is dereferenced unchecked.
    const auto displayRef = std::make_shared<const CaptureDisplay>(*desktop->display(1));
    engine->apply(CapturePlan{ContentFilter::excludingWindows(displayRef, {}), display, "bench", Rect{0, 0, 1920, 1080},
                              Size{1920, 1080}, true, false});
    // The stream starts through jobs on the loop, so they have to run before its state can be
    // checked.
    loop.inner.runUntilIdle();
    auto stream = service->lastStream();
    if (!stream || stream->state() != FakeCaptureStream::State::running) {
        std::fprintf(stderr, "the stream did not start\n");
        return 1;
    }

    // Composited once: the service's own rendering happens off the main thread and is not measured.
    const std::vector<SharedImage> pictures = {std::make_shared<const Image>(stream->render()),
                                               std::make_shared<const Image>(stream->render())};
    // Counts changes of the stream status and of the displayed-frame flag. The subscriptions are
    // kept in variables so that they last through the measurement.
    int notifications = 0;
    auto statusSubscription = engine->streamStatus().subscribe([&](const StreamStatus&) { ++notifications; });
    auto flagSubscription = renderer->hasDisplayedFrame().subscribe([&](const bool&) { ++notifications; });
    // The first frame turns the stream running; measure from the second on.
    stream->deliver(SampleBuffer(pictures[0], std::int64_t(FrameStatus::complete)));
    loop.inner.waitUntil([&] { return output->frames == 1; }, Milliseconds(2000));
    loop.inner.runUntilIdle();
    // Forgets the changes caused by starting up, so the printed number covers steady running only.
    notifications = 0;
    loop.isMeasuring = true;

    int copies = 0;
    auto next = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        // Steps from the previous due time and not from the present, so one late frame does not
        // push back all the later ones. The step is 16666 microseconds, the division being in
        // integers.
        next += std::chrono::microseconds(1'000'000 / kFramesPerSecond);
        std::this_thread::sleep_until(next);
        const SharedImage& picture = pictures[std::size_t(i) % pictures.size()];
        stream->deliver(SampleBuffer(picture, std::int64_t(FrameStatus::complete)));
        // One frame came before the loop and i + 1 have been sent in it, so the first pass expects
        // 2.
        const int expected = i + 2;
        // Waiting for both layers before the next delivery keeps at most one frame under way, so
        // no job is timed with a backlog behind it.
        if (!loop.inner.waitUntil([&] { return output->frames == expected && preview->frames == expected; },
                                  Milliseconds(2000))) {
            std::fprintf(stderr, "frame %d did not arrive\n", i);
            return 1;
        }
        // Compares which image object is held, not its pixels: a layer given a duplicate would
        // count here even if it looked the same.
        if (output->latest.image() != picture || preview->latest.image() != picture) ++copies;
    }
    // Turned off before the loop is drained, so leftover jobs add no samples.
    loop.isMeasuring = false;
    loop.inner.runUntilIdle();

    // The number of timed jobs, not of deliveries: it equals kFrames when each frame posts exactly
    // one job from the queue's thread.
    std::printf("frames=%d\n", int(loop.samples.size()));
    std::printf("frame_width=%d\n", pictures[0]->width);
    std::printf("frame_height=%d\n", pictures[0]->height);
    std::printf("layers=2\n");
    std::printf("image_copies=%d\n", copies);
    std::printf("change_notifications=%d\n", notifications);
    std::printf("main_thread_ms_median=%.4f\n", percentile(loop.samples, 0.5));
    std::printf("main_thread_ms_p99=%.4f\n", percentile(loop.samples, 0.99));
    return 0;
}
