#pragma once

#include <memory>

#include "Runtime/CapturingLogSink.h"

namespace qm::test {

void installQuietLogSink();

// Captures every log line while alive, then restores the previous sink.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<CapturingLogSink>()), previous_(Logger::setSink(sink_)) {}
    ~LogCapture() { Logger::setSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    CapturingLogSink& operator*() { return *sink_; }
    CapturingLogSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<CapturingLogSink> sink_;
    std::shared_ptr<LogSink> previous_;
};

}  // namespace qm::test
