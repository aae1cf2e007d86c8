#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CaptureStream.h"
#include "Platform/X11/X11Connection.h"
#include "Support/X11/XvfbServer.h"

namespace qm::test {

enum class WindowManager { none, openbox };
std::string nameOf(WindowManager wm);

// A private display, with or without a reparenting window manager.
struct X11TestDesktop {
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ChildProcess> windowManager;

    // Null (with the reason in `why`) when Xvfb or the window manager cannot run here.
    static std::unique_ptr<X11TestDesktop> start(WindowManager wm, std::string& why,
                                                 const std::vector<std::string>& extraArguments = {},
                                                 const std::string& screen = "1920x1080x24");
    const std::string& display() const { return server->display(); }
    // A connection of the capture's kind with every child of the root redirected (automatic), as
    // the readers under test need; null when either fails.
    std::unique_ptr<x11::X11Connection> openRedirected() const;
};

// Makes two monitors of the 1920x1080 screen: "LEFT" 960x1080 at the origin, carrying the screen's
// output, and "RIGHT" 960x600 beside it, without an output.
void splitIntoTwoMonitors(const std::string& display);
void deleteMonitor(const std::string& display, const std::string& name);

// Records what a stream hands out, from whatever thread. Pictures are copied and let go at once, so
// the stream reuses its frame buffers as it does for a real consumer.
class FrameRecorder final : public StreamOutput, public StreamDelegate {
public:
    void didOutputSampleBuffer(CaptureStream&, const SampleBuffer& buffer, StreamOutputType) override;
    void didStopWithError(CaptureStream&, const Error& error) override;

    std::vector<SampleBuffer> frames() const;
    // Complete frames only, those carrying new pictures.
    std::vector<SampleBuffer> completeFrames() const;
    std::size_t count() const;
    std::optional<Error> stopError() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<SampleBuffer> frames_;
    std::optional<Error> stopError_;
};

}  // namespace qm::test
