#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/CaptureStream.h"
#include "Platform/Fake/FakeCaptureCalls.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Runtime/RunLoop.h"

namespace qm {

// A stream over the fake desktop. Its frames are real pictures: the windows its filter permits,
// composited in stacking order over the configured background at the configured size. Frames are
// made on demand (tick, deliverFrame) and reach each screen output on its sample queue. Main thread.
class FakeCaptureStream final : public CaptureStream, public std::enable_shared_from_this<FakeCaptureStream> {
public:
    enum class State { idle, starting, running, stopping, stopped, failed };

    FakeCaptureStream(RunLoop& loop, std::shared_ptr<FakeDesktop> desktop, std::shared_ptr<FakeCaptureCalls> calls,
                      int index, ContentFilter filter, StreamConfiguration configuration,
                      std::weak_ptr<StreamDelegate> delegate);

    Status addStreamOutput(std::weak_ptr<StreamOutput> output, StreamOutputType type,
                           std::shared_ptr<SerialQueue> sampleHandlerQueue) override;
    void startCapture(StatusHandler completion) override;
    void stopCapture(StatusHandler completion) override;
    void updateConfiguration(StreamConfiguration configuration, StatusHandler completion) override;
    void updateContentFilter(ContentFilter filter, StatusHandler completion) override;

    int index() const { return index_; }
    State state() const { return state_; }
    const ContentFilter& filter() const { return filter_; }
    const StreamConfiguration& configuration() const { return configuration_; }
    std::size_t outputCount() const { return outputs_.size(); }

    // The picture the stream would deliver now.
    Image render() const;
    // Like the real service: a complete frame when the desktop, the filter or the configuration
    // changed since the last frame, else an idle one. False when the stream is not running.
    bool tick();
    // A complete frame now. False when the stream is not running.
    bool deliverFrame();
    // Any sample buffer, as is. False when the stream is not running.
    bool deliver(SampleBuffer buffer);
    // The service ends the stream by itself: no more frames, and the delegate hears of it.
    void failWithError(Error error);

private:
    struct Output {
        std::weak_ptr<StreamOutput> output;
        StreamOutputType type;
        std::shared_ptr<SerialQueue> queue;
    };
    // Frames already handed to a sample queue are delivered only while the gate is open; stop
    // closes it before it completes, so none arrives after.
    struct Gate {
        std::mutex mutex;
        bool isOpen = false;
    };

    void later(Milliseconds delay, std::function<void()> fn);
    void closeGate();
    FakeCallRecord record(FakeCaptureCall call) const;

    RunLoop* loop_;
    std::shared_ptr<FakeDesktop> desktop_;
    std::shared_ptr<FakeCaptureCalls> calls_;
    int index_;
    ContentFilter filter_;
    StreamConfiguration configuration_;
    std::weak_ptr<StreamDelegate> delegate_;
    std::vector<Output> outputs_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    State state_ = State::idle;
    std::optional<Error> failure_;
    bool isStopCompleted_ = false;
    std::optional<std::uint64_t> lastRevision_;
};

}  // namespace qm
