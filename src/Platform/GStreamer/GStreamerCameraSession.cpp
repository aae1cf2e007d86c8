/*
 * Runs at most one camera input through a pipeline, passes its frames on to the sinks and reports
 * when the stream ends by itself. The input has to be added before the start, which takes its
 * source factory and builds the pipeline from it. runMutex_ is held for a whole start or stop,
 * mutex_ only briefly around the input, output and end handler, so a stream's end can be reported
 * while a start or stop is under way.
 */
#include "Platform/GStreamer/GStreamerCameraSession.h"

namespace qm::gstreamer {

GStreamerCameraSession::~GStreamerCameraSession() { stopRunning(); }

bool GStreamerCameraSession::canAddInput(const CameraInput& input) const {
    std::lock_guard lock(mutex_);
    return !input_ && dynamic_cast<const GStreamerCameraInput*>(&input) != nullptr;
}

void GStreamerCameraSession::addInput(std::shared_ptr<CameraInput> input) {
    // An input of another type casts to null and is ignored, as is a second input while one is
    // set.
    auto camera = std::dynamic_pointer_cast<GStreamerCameraInput>(std::move(input));
    std::lock_guard lock(mutex_);
    if (camera && !input_) input_ = std::move(camera);
}

void GStreamerCameraSession::removeInput(const std::shared_ptr<CameraInput>& input) {
    // A running pipeline keeps its source; the stop that follows ends it.
    std::lock_guard lock(mutex_);
    if (input_ && input_ == input) input_.reset();
}

bool GStreamerCameraSession::canAddOutput(const CameraOutput& output) const {
    std::lock_guard lock(mutex_);
    return !output_ && dynamic_cast<const GStreamerCameraOutput*>(&output) != nullptr;
}

void GStreamerCameraSession::addOutput(std::shared_ptr<CameraOutput> output) {
    std::lock_guard lock(mutex_);
    if (!output_) output_ = std::move(output);
}

void GStreamerCameraSession::removeOutput(const std::shared_ptr<CameraOutput>& output) {
    std::lock_guard lock(mutex_);
    if (output_ == output) output_.reset();
}

void GStreamerCameraSession::startRunning() {
    std::lock_guard run(runMutex_);
    // A pipeline whose stream ended by itself still counts here, until stopRunning drops it.
    if (pipeline_) return;
    CameraSourceFactory makeSource;
    {
        std::lock_guard lock(mutex_);
        if (!input_) return;  // nothing to run
        makeSource = input_->makeSource();
    }
    // The end callback holds a bare this, so the pipeline must not outlive the session; the
    // destructor stops it first.
    pipeline_ = std::make_unique<CameraPipeline>(
        std::move(makeSource), [frames = frames_](const SharedImage& frame) { frames.deliver(frame); },
        [this](const std::string& reason) { streamDidEnd(reason); });
    // Set first: a stream that ends at once reports after the start returned, and clears it.
    isRunning_ = true;
    if (Status started = pipeline_->start(); !started) {
        isRunning_ = false;
        pipeline_.reset();
        logger_.error("Camera session failed: " + started.error().message);
    }
}

void GStreamerCameraSession::stopRunning() {
    std::lock_guard run(runMutex_);
    if (pipeline_) pipeline_->stop();
    pipeline_.reset();
    isRunning_ = false;
}

void GStreamerCameraSession::setEndHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    endHandler_ = std::move(handler);
}

void GStreamerCameraSession::streamDidEnd(const std::string& reason) {
    isRunning_ = false;
    logger_.error("Camera session failed: " + reason);
    std::function<void()> handler;
    {
        // Copied out so that the handler runs without mutex_ and may itself change the input,
        // output or handler.
        std::lock_guard lock(mutex_);
        handler = endHandler_;
    }
    if (handler) handler();
}

}  // namespace qm::gstreamer
