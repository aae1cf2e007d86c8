#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Image.h"

namespace qm {

// Frame status values a stream attaches to each frame.
enum class FrameStatus : std::int64_t { complete = 0, idle = 1, blank = 2, suspended = 3, started = 4, stopped = 5 };

// One frame of a stream: an immutable image shared without copying, plus its attachments.
// An idle frame repeats the last picture and may carry no image.
class SampleBuffer {
public:
    SampleBuffer() = default;
    SampleBuffer(SharedImage image, std::optional<std::int64_t> frameStatus, bool isDataReady = true)
        : image_(std::move(image)), frameStatus_(frameStatus), isDataReady_(isDataReady) {}

    const SharedImage& image() const { return image_; }
    bool isDataReady() const { return isDataReady_; }
    // The raw frame status attachment; none when the buffer carries no status.
    std::optional<std::int64_t> screenCaptureFrameStatusRawValue() const { return frameStatus_; }

private:
    SharedImage image_;
    std::optional<std::int64_t> frameStatus_;
    bool isDataReady_ = false;
};

}  // namespace qm
