#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/DisplayLayer.h"

namespace qm {

// A display layer that remembers what it was given and what it shows. Like the real one, a layer in
// the failed state renders nothing until it is flushed.
class FakeDisplayLayer final : public DisplayLayer {
public:
    // Every layer that shares a journal appends "<name>:<call>" to it, so tests can see the order
    // of calls across layers.
    using Journal = std::shared_ptr<std::vector<std::string>>;

    explicit FakeDisplayLayer(std::string name = "layer", Journal journal = nullptr)
        : name_(std::move(name)), journal_(std::move(journal)) {}

    void enqueue(const SampleBuffer& buffer) override;
    void flush() override;
    void flushAndRemoveImage() override;
    DisplayLayerStatus status() const override { return status_; }
    void setVideoGravity(VideoGravity gravity) override { gravity_ = gravity; }
    void setBackgroundColor(Color color) override { backgroundColor_ = color; }
    void setOpaque(bool isOpaque) override { isOpaque_ = isOpaque; }

    void setStatus(DisplayLayerStatus status) { status_ = status; }
    // Every frame the layer rendered, oldest first (frames sent while failed are not among them).
    const std::vector<SampleBuffer>& renderedFrames() const { return renderedFrames_; }
    // The picture on screen now: the newest rendered image, none after flushAndRemoveImage.
    const SharedImage& shownImage() const { return shownImage_; }
    int flushCount() const { return flushCount_; }
    int removeImageCount() const { return removeImageCount_; }
    VideoGravity videoGravity() const { return gravity_; }
    Color backgroundColor() const { return backgroundColor_; }
    bool isOpaque() const { return isOpaque_; }

private:
    void note(const char* call);

    std::string name_;
    Journal journal_;
    DisplayLayerStatus status_ = DisplayLayerStatus::unknown;
    std::vector<SampleBuffer> renderedFrames_;
    SharedImage shownImage_;
    int flushCount_ = 0;
    int removeImageCount_ = 0;
    VideoGravity gravity_ = VideoGravity::resize;
    Color backgroundColor_ = Color::black();
    bool isOpaque_ = true;
};

}  // namespace qm
