#pragma once

#include <memory>
#include <string>
#include <thread>

#include "Platform/CaptureStream.h"
#include "Platform/X11/X11StreamShared.h"
#include "Runtime/RunLoop.h"

namespace qm {

namespace x11 {
class X11CaptureSession;
}

// A screen stream over X11. Main thread only; the capture runs on a thread of its own with its own
// connection, frames go out on the sample queue, completions come back on the main run loop.
class X11CaptureStream final : public CaptureStream {
public:
    X11CaptureStream(RunLoop& loop, std::string displayName, ContentFilter filter, StreamConfiguration configuration,
                     std::weak_ptr<StreamDelegate> delegate);
    ~X11CaptureStream() override;

    Status addStreamOutput(std::weak_ptr<StreamOutput> output, StreamOutputType type,
                           std::shared_ptr<SerialQueue> sampleHandlerQueue) override;
    void startCapture(StatusHandler completion) override;
    void stopCapture(StatusHandler completion) override;
    void updateConfiguration(StreamConfiguration configuration, StatusHandler completion) override;
    void updateContentFilter(ContentFilter filter, StatusHandler completion) override;

private:
    void complete(StatusHandler completion, Status status);
    void endSession();

    RunLoop& loop_;
    std::string displayName_;
    std::shared_ptr<x11::X11StreamShared> shared_;
    std::shared_ptr<x11::X11CaptureSession> session_;
    std::thread thread_;
};

// Whether a configuration can be streamed; the reason when not.
Status validateStreamConfiguration(const StreamConfiguration& configuration);

}  // namespace qm
