#pragma once

#include <memory>

#include "Platform/CaptureStream.h"
#include "Runtime/RunLoop.h"

namespace qm {

class CaptureEngine;

// The engine's receiver of every stream's frames and stop reports. Called off the main thread; it
// touches no state and hands each call, with the stream that made it, to the main loop.
class StreamBridge final : public StreamOutput,
                           public StreamDelegate,
                           public std::enable_shared_from_this<StreamBridge> {
public:
    StreamBridge(RunLoop& loop, std::weak_ptr<CaptureEngine> owner) : loop_(&loop), owner_(std::move(owner)) {}

    void didOutputSampleBuffer(CaptureStream& stream, const SampleBuffer& buffer, StreamOutputType type) override;
    void didStopWithError(CaptureStream& stream, const Error& error) override;

private:
    RunLoop* loop_;
    std::weak_ptr<CaptureEngine> owner_;
};

}  // namespace qm
