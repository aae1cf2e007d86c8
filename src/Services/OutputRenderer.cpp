/*
 * Holds weak references to layers and passes each sample buffer on to those still alive. Expired
 * entries are swept out during every call, so nobody has to detach a layer that has died. No
 * buffer is stored, so a layer attached later shows nothing until the next enqueue.
 */
#include "Services/OutputRenderer.h"

#include <algorithm>

namespace qm {

OutputRenderer::OutputRenderer(RunLoop& loop) : hasDisplayedFrame_(loop, false) {}

// Expired entries go whatever the argument, so null is a pure sweep: from A, expired, B it leaves
// A and B, while passing A leaves only B.
void OutputRenderer::removeDisplayLayers(const DisplayLayer* matching) {
    std::erase_if(displayLayers_, [matching](const std::weak_ptr<DisplayLayer>& entry) {
        const auto layer = entry.lock();
        return !layer || layer.get() == matching;
    });
}

void OutputRenderer::attach(const std::shared_ptr<DisplayLayer>& layer) {
    if (!layer) return;
    removeDisplayLayers(layer.get());
    displayLayers_.push_back(layer);
    layer->setVideoGravity(VideoGravity::resizeAspect);
    layer->setBackgroundColor(Color::clear());
    layer->setOpaque(false);
}

void OutputRenderer::detach(const std::shared_ptr<DisplayLayer>& layer) { removeDisplayLayers(layer.get()); }

void OutputRenderer::enqueue(const SampleBuffer& buffer) {
    // Sweeping first makes the emptiness test count living layers, so a frame that nobody can show
    // does not raise the flag.
    removeDisplayLayers(nullptr);
    if (displayLayers_.empty()) return;
    for (const auto& entry : displayLayers_) {
        const auto layer = entry.lock();
        if (!layer) continue;
        if (layer->status() == DisplayLayerStatus::failed) {
            logger_.error("Display layer entered a failed state; flushing before enqueue.");
            layer->flush();
        }
        layer->enqueue(buffer);
    }
    if (!hasDisplayedFrame_.get()) hasDisplayedFrame_.set(true);
}

void OutputRenderer::clear() {
    hasDisplayedFrame_.set(false);
    removeDisplayLayers(nullptr);
    for (const auto& entry : displayLayers_) {
        if (const auto layer = entry.lock()) layer->flushAndRemoveImage();
    }
}

}  // namespace qm
