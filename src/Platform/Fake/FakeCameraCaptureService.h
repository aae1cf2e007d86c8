#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CameraCaptureService.h"
#include "Platform/Fake/FakeCameraSession.h"

namespace qm {

// Cameras a test connects, an access answer it chooses, and sessions it can inspect. An access
// request is answered inside the call unless answers are held, in which case the test answers the
// waiting requests itself. Main thread only, except what the sessions allow.
class FakeCameraCaptureService final : public CameraCaptureService {
  public:
    CameraAuthorizationStatus authorizationStatus() const override { return status_; }
    void requestAccess(std::function<void(bool granted)> completion) override;
    std::vector<CameraDevice> discoverDevices() const override { return devices_; }
    std::optional<CameraDevice> device(const std::string& uniqueID) const override;
    std::shared_ptr<CameraSession> makeSession() override;
    Result<std::shared_ptr<CameraInput>> makeInput(const CameraDevice& device) override;
    std::shared_ptr<CameraOutput> makeDiscardingOutput() override;

    void addDevice(CameraDevice device) { devices_.push_back(std::move(device)); }
    void removeDevice(const std::string& uniqueID);
    // Authorized and denied answer at once with yes and no; not determined asks the user, who
    // answers as userAnswer says and is not asked again.
    void setAuthorizationStatus(CameraAuthorizationStatus status) { status_ = status; }
    void setUserAnswer(bool granted) { userAnswer_ = granted; }
    void setHoldsAccessAnswers(bool holds) { holdsAccessAnswers_ = holds; }
    // Answers every held request, oldest first, as the status and the user's answer say now.
    void answerHeldAccessRequests();
    std::size_t heldAccessRequests() const { return held_.size(); }
    int accessRequestCount() const { return accessRequestCount_; }

    void failInput(const std::string& uniqueID, Error error) { inputErrors_[uniqueID] = std::move(error); }
    void setSessionsAcceptInputs(bool accept) { sessionsAcceptInputs_ = accept; }
    void setSessionsAcceptOutputs(bool accept) { sessionsAcceptOutputs_ = accept; }
    void setSessionsStart(bool start) { sessionsStart_ = start; }

    // Every session made, oldest first.
    const std::vector<std::shared_ptr<FakeCameraSession>>& sessions() const { return sessions_; }
    // The sessions running now.
    int runningSessionCount() const;

  private:
    bool answer();

    CameraAuthorizationStatus status_ = CameraAuthorizationStatus::authorized;
    bool userAnswer_ = true;
    bool holdsAccessAnswers_ = false;
    int accessRequestCount_ = 0;
    std::vector<std::function<void(bool)>> held_;
    std::vector<CameraDevice> devices_;
    std::map<std::string, Error> inputErrors_;
    bool sessionsAcceptInputs_ = true;
    bool sessionsAcceptOutputs_ = true;
    bool sessionsStart_ = true;
    std::vector<std::shared_ptr<FakeCameraSession>> sessions_;
};

}  // namespace qm
