#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CaptureStream.h"
#include "Platform/Geometry.h"
#include "Platform/ScreenCaptureService.h"
#include "Runtime/SerialQueue.h"

namespace qm::test {

// A desktop that the capture-service contract arranges, and the service over it: one per test.
// Windows are plain rectangles of one opaque colour, known by the number the service reports.
class CaptureServiceDriver {
public:
    using Application = int;

    virtual ~CaptureServiceDriver() = default;

    // Empty when the desktop is ready, else why it cannot run here.
    virtual std::string setUp() = 0;
    virtual ScreenCaptureService& service() = 0;
    virtual std::shared_ptr<SerialQueue> sampleQueue() = 0;

    // A running application of its own process; `self` is this program.
    virtual Application startApplication(const std::string& name) = 0;
    virtual Application self() = 0;
    virtual std::int32_t processID(Application application) = 0;

    // A window shown on top of the others; a panel is a dock-like window outside layer 0.
    virtual std::uint32_t openWindow(Application owner, Rect frame, std::uint32_t rgb, bool isPanel) = 0;
    virtual void move(std::uint32_t window, double x, double y) = 0;
    virtual void resize(std::uint32_t window, double width, double height) = 0;
    virtual void raise(std::uint32_t window) = 0;
    virtual void hide(std::uint32_t window) = 0;
    // Shown again, on top.
    virtual void show(std::uint32_t window) = 0;
    virtual void close(std::uint32_t window) = 0;
    virtual void repaint(std::uint32_t window, std::uint32_t rgb) = 0;
    // Where the window's own pixels lie in capture space (inside any frame a window manager added).
    virtual Rect contentRect(std::uint32_t window) = 0;

    // Lets the service work (and the streams make frames) until `done` holds or the time is up.
    virtual bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) = 0;
};

// What a stream hands out, from whatever thread it arrives on. Each picture is copied and let go
// at once, as a consumer that draws it would, so a service that reuses its frame buffers does so
// here too and the tests see what reuse leaves in them.
class ContractFrameRecorder final : public StreamOutput, public StreamDelegate {
public:
    void didOutputSampleBuffer(CaptureStream&, const SampleBuffer& buffer, StreamOutputType) override {
        SharedImage copy = buffer.image() ? std::make_shared<const Image>(*buffer.image()) : nullptr;
        SampleBuffer kept(std::move(copy), buffer.screenCaptureFrameStatusRawValue(), buffer.isDataReady());
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(kept));
    }
    void didStopWithError(CaptureStream&, const Error& error) override {
        std::lock_guard lock(mutex_);
        stopError_ = error;
    }
    std::vector<SampleBuffer> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    std::optional<Error> stopError() const {
        std::lock_guard lock(mutex_);
        return stopError_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        frames_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<SampleBuffer> frames_;
    std::optional<Error> stopError_;
};

}  // namespace qm::test
