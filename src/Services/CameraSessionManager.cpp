#include "Services/CameraSessionManager.h"

namespace qm {

std::shared_ptr<CameraSessionManager> CameraSessionManager::create(
    RunLoop& loop, std::shared_ptr<CameraCaptureService> service, std::shared_ptr<SerialQueue> cameraQueue) {
    return std::shared_ptr<CameraSessionManager>(
        new CameraSessionManager(loop, std::move(service), std::move(cameraQueue)));
}

CameraSessionManager::CameraSessionManager(RunLoop& loop, std::shared_ptr<CameraCaptureService> service,
                                           std::shared_ptr<SerialQueue> cameraQueue)
    : loop_(&loop),
      service_(std::move(service)),
      cameraQueue_(std::move(cameraQueue)),
      isRunning_(loop, false),
      currentDeviceID_(loop, std::nullopt) {}

CameraSessionManager::~CameraSessionManager() {
    if (captureSession_) cameraQueue_->async([session = captureSession_] { session->stopRunning(); });
}

void CameraSessionManager::apply(const CameraOverlayConfiguration& configuration) {
    const auto& id = configuration.cameraDeviceID;
    if (configuration.isEnabled && id && !id->empty()) {
        // The running camera stays, whatever else of the settings changed.
        if (currentDeviceID_.get() == id) return;
        start(id);
        return;
    }
    stop();
}

void CameraSessionManager::start(const std::optional<std::string>& deviceID) {
    if (!deviceID || deviceID->empty()) {
        stop();
        return;
    }
    if (isRunning_.get() && currentDeviceID_.get() == deviceID) return;
    if (settingUpDeviceID_ == deviceID) return;  // joins the set-up in progress
    stop();
    startSession(*deviceID);
}

void CameraSessionManager::stop() {
    ++generation_;
    settingUpDeviceID_.reset();
    // A stored session has had its start queued, so its stop goes behind it even when it does not run yet.
    if (captureSession_) cameraQueue_->async([session = captureSession_] { session->stopRunning(); });
    if (currentInput_ && captureSession_) captureSession_->removeInput(currentInput_);
    if (dummyOutput_ && captureSession_) captureSession_->removeOutput(dummyOutput_);
    currentInput_.reset();
    dummyOutput_.reset();
    captureSession_.reset();
    isRunning_ = false;
    currentDeviceID_ = std::nullopt;
}

void CameraSessionManager::startSession(const std::string& deviceID) {
    const std::uint64_t generation = generation_;
    settingUpDeviceID_ = deviceID;
    std::weak_ptr<CameraSessionManager> weak = weak_from_this();
    RunLoop* loop = loop_;
    // The answer may come on any thread.
    service_->requestAccess([weak, loop, generation, deviceID](bool isGranted) {
        loop->postFromAnyThread([weak, generation, deviceID, isGranted] {
            if (auto self = weak.lock()) self->continueSetup(generation, deviceID, isGranted);
        });
    });
}

void CameraSessionManager::failSetup(const std::string& message) {
    logger_.error(message);
    settingUpDeviceID_.reset();
}

void CameraSessionManager::continueSetup(std::uint64_t generation, const std::string& deviceID,
                                         bool isGranted) {
    if (generation != generation_) return;  // stale: nothing was opened yet
    if (!isGranted) return failSetup("Camera access denied by user.");
    const auto device = service_->device(deviceID);
    if (!device) return failSetup("Camera device not found: " + deviceID);

    auto session = service_->makeSession();
    auto input = service_->makeInput(*device);
    if (!input) return failSetup("Failed to create camera input: " + input.error().message);
    if (!session->canAddInput(*input.value())) return failSetup("Cannot add camera input to session.");
    session->addInput(input.value());
    auto output = service_->makeDiscardingOutput();
    if (output && session->canAddOutput(*output)) {
        session->addOutput(output);
    } else {
        output.reset();  // the session runs without one
    }
    currentInput_ = std::move(input).value();
    dummyOutput_ = std::move(output);
    captureSession_ = session;

    std::weak_ptr<CameraSessionManager> weak = weak_from_this();
    RunLoop* loop = loop_;
    session->setEndHandler([weak, loop, generation] {
        loop->postFromAnyThread([weak, generation] {
            if (auto self = weak.lock()) self->sessionDidEnd(generation);
        });
    });
    cameraQueue_->async([weak, loop, session, generation, deviceID] {
        session->startRunning();
        // A camera that cannot be opened returns from the start without running.
        const bool isRunning = session->isRunning();
        loop->postFromAnyThread([weak, generation, deviceID, isRunning] {
            if (auto self = weak.lock()) self->sessionDidStart(generation, deviceID, isRunning);
        });
    });
}

void CameraSessionManager::sessionDidStart(std::uint64_t generation, const std::string& deviceID,
                                           bool isRunning) {
    if (generation != generation_) return;  // stopped meanwhile: its stop is already queued
    if (!isRunning) return failStart();
    settingUpDeviceID_.reset();
    isRunning_ = true;
    currentDeviceID_ = deviceID;
}

void CameraSessionManager::sessionDidEnd(std::uint64_t generation) {
    // An end reported after a stop, or by a session already dropped, changes nothing.
    if (generation != generation_ || !captureSession_) return;
    stop();
}

void CameraSessionManager::failStart() {
    // The session logs its own reason when it has one; this line says the overlay gets no camera.
    failSetup("Camera session failed: The camera did not start.");
    // Whatever the failed start left open is closed behind it, on the camera queue.
    cameraQueue_->async([session = captureSession_] { session->stopRunning(); });
    if (currentInput_) captureSession_->removeInput(currentInput_);
    if (dummyOutput_) captureSession_->removeOutput(dummyOutput_);
    currentInput_.reset();
    dummyOutput_.reset();
    captureSession_.reset();
}

}  // namespace qm
