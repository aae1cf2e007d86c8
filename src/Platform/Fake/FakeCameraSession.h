#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Platform/CameraCaptureService.h"
#include "Platform/CameraFrameFanOut.h"

namespace qm {

class FakeCameraInput final : public CameraInput {
  public:
    explicit FakeCameraInput(CameraDevice device) : device_(std::move(device)) {}
    const CameraDevice& device() const override { return device_; }

  private:
    CameraDevice device_;
};

class FakeCameraOutput final : public CameraOutput {};

// A capture session that records what it holds and whether it runs. Start and stop may be called on
// any thread; the rest on the main thread.
class FakeCameraSession final : public CameraSession {
  public:
    // A session that does not start returns from its start without running, as a camera that cannot be
    // opened does.
    FakeCameraSession(bool acceptsInputs, bool acceptsOutputs, bool starts = true)
        : acceptsInputs_(acceptsInputs), acceptsOutputs_(acceptsOutputs), starts_(starts) {}

    bool canAddInput(const CameraInput&) const override { return acceptsInputs_; }
    void addInput(std::shared_ptr<CameraInput> input) override { inputs_.push_back(std::move(input)); }
    void removeInput(const std::shared_ptr<CameraInput>& input) override { std::erase(inputs_, input); }
    bool canAddOutput(const CameraOutput&) const override { return acceptsOutputs_; }
    void addOutput(std::shared_ptr<CameraOutput> output) override { outputs_.push_back(std::move(output)); }
    void removeOutput(const std::shared_ptr<CameraOutput>& output) override { std::erase(outputs_, output); }
    bool isRunning() const override { return isRunning_; }
    void startRunning() override {
        ++startCount_;
        isRunning_ = starts_;
    }
    void stopRunning() override {
        ++stopCount_;
        isRunning_ = false;
    }

    Subscription addFrameSink(CameraFrameSink sink) override { return frames_.add(std::move(sink)); }
    void setEndHandler(std::function<void()> handler) override { endHandler_ = std::move(handler); }
    // Stops as a stream that fails or a camera that is unplugged does, and tells the handler.
    void endByItself() {
        isRunning_ = false;
        if (endHandler_) endHandler_();
    }
    // Hands a frame to every sink, as the camera's thread would; only while running.
    void deliverFrame(const SharedImage& frame) const {
        if (isRunning_) frames_.deliver(frame);
    }
    // A frame whose pixels tell its index: vertical bars of the index's colour on a dark ground.
    static SharedImage patternedFrame(int width, int height, std::uint32_t index) {
        auto image = Image::make(width, height);
        const std::uint32_t bar = 0xff000000u | ((index * 0x3f1d27u) & 0x00ffffffu) | 0x00202020u;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.setPixel(x, y, (x / 8) % 2 ? bar : 0xff101010u);
        return std::make_shared<const Image>(std::move(image));
    }
    std::size_t frameSinkCount() const { return frames_.sinkCount(); }

    const std::vector<std::shared_ptr<CameraInput>>& inputs() const { return inputs_; }
    const std::vector<std::shared_ptr<CameraOutput>>& outputs() const { return outputs_; }
    int startCount() const { return startCount_; }
    int stopCount() const { return stopCount_; }

  private:
    bool acceptsInputs_;
    bool acceptsOutputs_;
    bool starts_;
    std::vector<std::shared_ptr<CameraInput>> inputs_;
    std::vector<std::shared_ptr<CameraOutput>> outputs_;
    CameraFrameFanOut frames_;
    std::function<void()> endHandler_;
    std::atomic<bool> isRunning_ = false;
    std::atomic<int> startCount_ = 0;
    std::atomic<int> stopCount_ = 0;
};

}  // namespace qm
