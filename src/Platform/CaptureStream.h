#pragma once

#include <functional>
#include <memory>

#include "Platform/ContentFilter.h"
#include "Platform/SampleBuffer.h"
#include "Platform/StreamConfiguration.h"
#include "Runtime/Result.h"
#include "Runtime/SerialQueue.h"

namespace qm {

class CaptureStream;

enum class StreamOutputType { screen, audio, microphone };

// Receives frames, on the sample queue given to addStreamOutput.
class StreamOutput {
public:
    virtual ~StreamOutput() = default;
    virtual void didOutputSampleBuffer(CaptureStream& stream, const SampleBuffer& buffer, StreamOutputType type) = 0;
};

// Learns that the service ended the stream by itself, on a thread of the service's.
class StreamDelegate {
public:
    virtual ~StreamDelegate() = default;
    virtual void didStopWithError(CaptureStream& stream, const Error& error) = 0;
};

using StatusHandler = std::function<void(Status)>;

// One screen stream. Main thread only. Each asynchronous call completes exactly once, on the main
// run loop, never inside the call itself. The stream holds its output and delegate weakly.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;

    virtual Status addStreamOutput(std::weak_ptr<StreamOutput> output, StreamOutputType type,
                                   std::shared_ptr<SerialQueue> sampleHandlerQueue) = 0;
    virtual void startCapture(StatusHandler completion) = 0;
    // After stop completes no frame or stop report of this stream is delivered any more.
    virtual void stopCapture(StatusHandler completion) = 0;
    virtual void updateConfiguration(StreamConfiguration configuration, StatusHandler completion) = 0;
    virtual void updateContentFilter(ContentFilter filter, StatusHandler completion) = 0;
};

}  // namespace qm
