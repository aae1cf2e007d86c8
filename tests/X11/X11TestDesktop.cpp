/*
 * Starts a private X display for a test, optionally with a window manager, and records what a
 * capture stream delivers to it. A desktop has to come from start() before its display name or a
 * redirected connection is asked for, since both go through the server that start() stores. The
 * recorder is filled by stream callbacks and read by the test, so its frame list and stop error
 * share one mutex, and readers get copies.
 */
#include "X11TestDesktop.h"

#include <xcb/composite.h>

#include "Platform/X11/XcbHandles.h"

#include <cstdlib>
#include <cstring>


namespace qm::test {

std::unique_ptr<x11::X11Connection> X11TestDesktop::openRedirected() const {
    auto opened = x11::X11Connection::open(display());
    if (!opened) return nullptr;
    auto connection = std::move(opened).value();
    xcb_connection_t* c = connection->get();
    // The checked form lets a refusal by the server be noticed here. Automatic mode gives the
    // windows off-screen storage while the server still draws them to the screen.
    const bool redirected = x11::succeeded(
        c, xcb_composite_redirect_subwindows_checked(c, connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    return redirected ? std::move(connection) : nullptr;
}

namespace {

// Runs xrandr against the display and waits for it.
bool xrandr(const std::string& display, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xrandr", "-display", display};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(argv, display) == 0;
}

}  // namespace

std::string nameOf(WindowManager wm) { return wm == WindowManager::none ? "NoWindowManager" : "Openbox"; }

std::unique_ptr<X11TestDesktop> X11TestDesktop::start(WindowManager wm, std::string& why,
                                                      const std::vector<std::string>& extraArguments,
                                                      const std::string& screen) {
    auto desktop = std::make_unique<X11TestDesktop>();
    desktop->server = XvfbServer::start(extraArguments, screen);
    if (!desktop->server) {
        why = "Xvfb could not be started";
        return nullptr;
    }
    if (wm == WindowManager::openbox) {
        // The server must already be stored, because display() dereferences it.
        desktop->windowManager = startOpenbox(desktop->display());
        if (!desktop->windowManager) {
            why = "openbox is not installed or did not start";
            return nullptr;
        }
    }
    return desktop;
}

// Sizes are pixels/millimetres: 960/240, 1080/270 and 600/150 all give 4 pixels per millimetre.
// The offset +960+0 starts RIGHT where LEFT's 960 columns end.
void splitIntoTwoMonitors(const std::string& display) {
    // The left monitor takes over the screen's output; the right one has none.
    xrandr(display, {"--setmonitor", "LEFT", "960/240x1080/270+0+0", "screen"});
    xrandr(display, {"--setmonitor", "RIGHT", "960/240x600/150+960+0", "none"});
}

void deleteMonitor(const std::string& display, const std::string& name) { xrandr(display, {"--delmonitor", name}); }

void FrameRecorder::didOutputSampleBuffer(CaptureStream&, const SampleBuffer& buffer, StreamOutputType) {
    // The copy is made before locking, so readers don't wait for it; a sample without an image is
    // still recorded, with a null one.
    SharedImage copy = buffer.image() ? std::make_shared<const Image>(*buffer.image()) : nullptr;
    SampleBuffer kept(std::move(copy), buffer.screenCaptureFrameStatusRawValue(), buffer.isDataReady());
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(kept));
}

void FrameRecorder::didStopWithError(CaptureStream&, const Error& error) {
    std::lock_guard lock(mutex_);
    stopError_ = error;
}

std::vector<SampleBuffer> FrameRecorder::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<SampleBuffer> FrameRecorder::completeFrames() const {
    std::vector<SampleBuffer> complete;
    // frames() takes the lock itself and returns a snapshot. Holding mutex_ here as well would
    // lock a non-recursive mutex twice.
    for (const auto& f : frames()) {
        if (f.screenCaptureFrameStatusRawValue() == std::int64_t(FrameStatus::complete)) complete.push_back(f);
    }
    return complete;
}

std::size_t FrameRecorder::count() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

std::optional<Error> FrameRecorder::stopError() const {
    std::lock_guard lock(mutex_);
    return stopError_;
}

void FrameRecorder::clear() {
    std::lock_guard lock(mutex_);
    // Only frames are dropped; a recorded stop error remains.
    frames_.clear();
}

}  // namespace qm::test
