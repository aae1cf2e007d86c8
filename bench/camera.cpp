// The camera pipeline's own cost: 10 seconds of 1280x720 YUY2 at 30 frames per second, as a webcam gives
// them, through the session's pipeline to two previews. The source repeats one still frame, so it costs
// almost nothing and the figure is the conversion and the frame path. Prints name=value lines.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "Platform/GStreamer/GStreamerCameraInput.h"
#include "Platform/GStreamer/GStreamerCameraSession.h"
#include "Platform/GStreamer/GstPointers.h"

using namespace qm;
using namespace qm::gstreamer;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kDuration = std::chrono::seconds(10);

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

GstElement* stillWebcamFrames() {
    GError* raw = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        "videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1"
        " ! imagefreeze is-live=true",
        TRUE, &raw);
    GErrorPtr error(raw);
    if (error) std::fprintf(stderr, "source: %s\n", error->message);
    return bin;
}

}  // namespace

int main() {
    if (!ensureGStreamer()) {
        std::fprintf(stderr, "GStreamer could not be initialised\n");
        return 1;
    }
    GStreamerCameraSession session;
    session.addInput(std::make_shared<GStreamerCameraInput>(CameraDevice{"bench", "Bench Camera"}, stillWebcamFrames));

    std::atomic<std::uint64_t> first{0}, second{0};
    std::atomic<bool> isMeasuring{false};
    // Each preview touches its frame as a view would before handing it on.
    auto preview = [&](std::atomic<std::uint64_t>& count) {
        return [&](const SharedImage& frame) {
            if (!isMeasuring) return;
            volatile std::uint32_t pixel = frame->pixel(frame->width / 2, frame->height / 2);
            (void)pixel;
            ++count;
        };
    };
    Subscription a = session.addFrameSink(preview(first));
    Subscription b = session.addFrameSink(preview(second));

    session.startRunning();
    if (!session.isRunning()) {
        std::fprintf(stderr, "the camera pipeline did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past negotiation and the first frame

    const double cpuStart = processCpuMs();
    const auto start = Clock::now();
    isMeasuring = true;
    std::this_thread::sleep_for(kDuration);
    isMeasuring = false;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuMs() - cpuStart;
    session.stopRunning();

    const auto frames = std::max<std::uint64_t>(first.load(), 1);
    std::printf("camera_frames=%llu\n", static_cast<unsigned long long>(first.load()));
    std::printf("camera_cpu_ms_per_frame=%.2f\n", cpu / double(frames));
    std::printf("camera_fps_min=%.1f\n", double(std::min(first.load(), second.load())) / seconds);
    return 0;
}
