#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Support/X11/SampleClient.h"
#include "TestWindows.h"
#include "X11TestDesktop.h"

namespace qm::test {

inline constexpr std::uint32_t opaque(std::uint32_t rgb) { return 0xff000000u | rgb; }

// A private desktop with a capture service and one stream whose frames are recorded.
class X11StreamFixture : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<const ShareableContent> content();
    CaptureApplicationRef applicationOf(const ShareableContent& c, pid_t pid) const;
    CaptureWindowRef window(const ShareableContent& c, xcb_window_t id) const;

    // A full-display configuration: transparent background, no cursor, 60 frames a second.
    StreamConfiguration fullDisplay() const;
    // Starts a stream with the filter and configuration; false when the start failed.
    bool start(ContentFilter filter, StreamConfiguration configuration);
    Status await(const std::function<void(StatusHandler)>& call);
    void update(ContentFilter filter);
    // Starts the stream with the first filter and updates it with the later ones.
    void show(ContentFilter filter);

    // A sample client of its own process with that many windows; null (and a failure) when it cannot start.
    std::unique_ptr<SampleClient> client(const std::string& title, std::uint32_t color, const std::string& geometry,
                                         int windows = 1);
    // Repaints a shown client's first window in turns of two colours, so the stream keeps making
    // frames, and leaves it in the first.
    void churnFrames(SampleClient& shown, int rounds, std::uint32_t color, std::uint32_t other);

    // The newest picture delivered from now on (complete, or idle repeating it) for which `accept` holds.
    SharedImage frameWhere(const std::function<bool(const Image&)>& accept, std::chrono::milliseconds timeout);
    // Lets the stream run for a while.
    void runFor(std::chrono::milliseconds duration);
    // Fails for every frame recorded so far that shows one of the colours anywhere.
    void expectNoFrameShows(const std::set<std::uint32_t>& colours, const std::string& step);

    ManualRunLoop loop;
    std::unique_ptr<X11TestDesktop> desktop;
    std::unique_ptr<LocalWindows> local;
    std::unique_ptr<X11ScreenCaptureService> service;
    std::shared_ptr<ThreadSerialQueue> sampleQueue = std::make_shared<ThreadSerialQueue>("test.samples");
    std::shared_ptr<FrameRecorder> recorder = std::make_shared<FrameRecorder>();
    std::shared_ptr<CaptureStream> stream;
    std::size_t checkedFrames_ = 0;
    std::size_t seenFrames_ = 0;
};

std::string describePixel(std::uint32_t argb);

}  // namespace qm::test
