#pragma once

#include <memory>
#include <vector>

#include "Platform/DisplayLayer.h"
#include "Platform/SampleBuffer.h"
#include "Runtime/Logger.h"
#include "Runtime/Published.h"

namespace qm {

// Fans each accepted frame out to the display layers that show the output. Owns no layer: a layer
// lives exactly as long as its view. Main thread only.
class OutputRenderer {
public:
    explicit OutputRenderer(RunLoop& loop);
    OutputRenderer(const OutputRenderer&) = delete;
    OutputRenderer& operator=(const OutputRenderer&) = delete;

    // Moves the layer to the end of the list and sets its presentation again, on every call.
    void attach(const std::shared_ptr<DisplayLayer>& layer);
    // Unregisters the layer without touching it.
    void detach(const std::shared_ptr<DisplayLayer>& layer);
    void enqueue(const SampleBuffer& buffer);
    // Empties every layer so the canvas behind shows through; the layers stay attached.
    void clear();

    // True once a frame reached a layer since the last clear. Changes only on a change, so a running
    // stream sends no per-frame notification; a clear assigns it every time.
    const Published<bool>& hasDisplayedFrame() const { return hasDisplayedFrame_; }

private:
    void removeDisplayLayers(const DisplayLayer* matching);

    Logger logger_{"Renderer"};
    Published<bool> hasDisplayedFrame_;
    std::vector<std::weak_ptr<DisplayLayer>> displayLayers_;
};

}  // namespace qm
