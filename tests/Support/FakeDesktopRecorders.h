/*
 * Passive listeners for a capture stream that store what arrives, so a test can examine it
 * afterwards. The output recorder takes a lock around its storage, because frames may come in on a
 * different thread from the one that reads them.
 */
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/CaptureStream.h"

namespace qm::test {

// Keeps every sample buffer a stream delivers, with the thread it arrived on.
class RecordingStreamOutput final : public StreamOutput {
public:
    void didOutputSampleBuffer(CaptureStream&, const SampleBuffer& buffer, StreamOutputType) override {
        std::lock_guard lock(mutex_);
        buffers_.push_back(buffer);
        threads_.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the caller can walk it while more frames arrive.
    std::vector<SampleBuffer> buffers() const {
        std::lock_guard lock(mutex_);
        return buffers_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return buffers_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<SampleBuffer> buffers_;
    // Entry i belongs to entry i of buffers_, as both grow under one lock.
    std::vector<std::thread::id> threads_;
};

class RecordingStreamDelegate final : public StreamDelegate {
public:
    void didStopWithError(CaptureStream&, const Error& error) override { errors.push_back(error.message); }
    // One message for each reported stop, in order of arrival.
    std::vector<std::string> errors;
};

}  // namespace qm::test
