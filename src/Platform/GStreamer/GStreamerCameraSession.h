#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Platform/CameraCaptureService.h"
#include "Platform/CameraFrameFanOut.h"
#include "Platform/GStreamer/CameraPipeline.h"
#include "Platform/GStreamer/GStreamerCameraInput.h"
#include "Runtime/Logger.h"

namespace qm::gstreamer {

// A capture session over one camera pipeline: one input, frames to every sink. A stream that ends by
// itself (an error, a vanished camera) stops the session and is logged in the category "Camera".
class GStreamerCameraSession final : public CameraSession {
  public:
    GStreamerCameraSession() = default;
    ~GStreamerCameraSession() override;  // stops

    bool canAddInput(const CameraInput& input) const override;
    void addInput(std::shared_ptr<CameraInput> input) override;
    void removeInput(const std::shared_ptr<CameraInput>& input) override;
    bool canAddOutput(const CameraOutput& output) const override;
    void addOutput(std::shared_ptr<CameraOutput> output) override;
    void removeOutput(const std::shared_ptr<CameraOutput>& output) override;
    bool isRunning() const override { return isRunning_; }
    [[nodiscard]] Subscription addFrameSink(CameraFrameSink sink) override { return frames_.add(std::move(sink)); }
    void startRunning() override;
    void stopRunning() override;
    void setEndHandler(std::function<void()> handler) override;

  private:
    void streamDidEnd(const std::string& reason);

    Logger logger_{"Camera"};
    mutable std::mutex mutex_;  // the input, output and end handler, set on the main thread
    std::shared_ptr<GStreamerCameraInput> input_;
    std::shared_ptr<CameraOutput> output_;
    std::function<void()> endHandler_;
    std::mutex runMutex_;  // start and stop
    std::unique_ptr<CameraPipeline> pipeline_;
    std::atomic<bool> isRunning_ = false;
    CameraFrameFanOut frames_;
};

}  // namespace qm::gstreamer
