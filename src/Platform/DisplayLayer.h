#pragma once

#include "Platform/Color.h"
#include "Platform/SampleBuffer.h"

namespace qm {

enum class DisplayLayerStatus { unknown = 0, rendering = 1, failed = 2 };
enum class VideoGravity { resize, resizeAspect, resizeAspectFill };

// A sink that shows the newest frame of the output. Main thread only.
class DisplayLayer {
public:
    virtual ~DisplayLayer() = default;
    virtual void enqueue(const SampleBuffer& buffer) = 0;
    virtual void flush() = 0;
    // Drops every frame and shows nothing, so what lies behind the layer shows through.
    virtual void flushAndRemoveImage() = 0;
    virtual DisplayLayerStatus status() const = 0;
    virtual void setVideoGravity(VideoGravity gravity) = 0;
    virtual void setBackgroundColor(Color color) = 0;
    virtual void setOpaque(bool isOpaque) = 0;
};

}  // namespace qm
