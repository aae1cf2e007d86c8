/*
 * Plays the camera system from state that a test sets beforehand. An access request is answered
 * inside the call or parked in held_ until the test releases it, and both paths go through
 * answer(), which may settle the status. Sessions take the accept and start settings in force when
 * they are made, and sessions_ keeps them alive for inspection.
 */
#include "Platform/Fake/FakeCameraCaptureService.h"

#include <algorithm>

namespace qm {

bool FakeCameraCaptureService::answer() {
    switch (status_) {
        case CameraAuthorizationStatus::authorized:
            return true;
        case CameraAuthorizationStatus::denied:
        case CameraAuthorizationStatus::restricted:
            return false;
        case CameraAuthorizationStatus::notDetermined:
            // The first answer settles the status: with userAnswer_ false it becomes denied, and
            // the next request gets false even if userAnswer_ has since turned true.
            status_ = userAnswer_ ? CameraAuthorizationStatus::authorized : CameraAuthorizationStatus::denied;
            return userAnswer_;
    }
    return false;
}

void FakeCameraCaptureService::requestAccess(std::function<void(bool granted)> completion) {
    ++accessRequestCount_;
    if (holdsAccessAnswers_) {
        held_.push_back(std::move(completion));
        return;
    }
    completion(answer());
}

void FakeCameraCaptureService::answerHeldAccessRequests() {
    // held_ is emptied before a completion runs, so one that asks for access again while answers
    // are held waits for the next call instead of growing the vector being looped over.
    auto held = std::exchange(held_, {});
    for (auto& completion : held) completion(answer());
}

std::optional<CameraDevice> FakeCameraCaptureService::device(const std::string& uniqueID) const {
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [&](const CameraDevice& d) { return d.uniqueID == uniqueID; });
    if (it == devices_.end()) return std::nullopt;
    return *it;
}

void FakeCameraCaptureService::removeDevice(const std::string& uniqueID) {
    std::erase_if(devices_, [&](const CameraDevice& d) { return d.uniqueID == uniqueID; });
}

std::shared_ptr<CameraSession> FakeCameraCaptureService::makeSession() {
    auto session = std::make_shared<FakeCameraSession>(sessionsAcceptInputs_, sessionsAcceptOutputs_, sessionsStart_);
    sessions_.push_back(session);
    return session;
}

Result<std::shared_ptr<CameraInput>> FakeCameraCaptureService::makeInput(const CameraDevice& device) {
    // The error stays in the map, so later attempts with this device id fail too.
    if (auto it = inputErrors_.find(device.uniqueID); it != inputErrors_.end()) return it->second;
    return std::shared_ptr<CameraInput>(std::make_shared<FakeCameraInput>(device));
}

std::shared_ptr<CameraOutput> FakeCameraCaptureService::makeDiscardingOutput() {
    return std::make_shared<FakeCameraOutput>();
}

int FakeCameraCaptureService::runningSessionCount() const {
    return static_cast<int>(std::count_if(sessions_.begin(), sessions_.end(),
                                          [](const auto& session) { return session->isRunning(); }));
}

}  // namespace qm
