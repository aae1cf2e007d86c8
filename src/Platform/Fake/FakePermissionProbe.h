#pragma once

#include <deque>
#include <mutex>
#include <thread>

#include "Platform/ScreenCapturePermissionProbe.h"

namespace qm {

// A permission that a test grants or revokes. A request answers with the next scripted answer (the
// user's choice in the prompt), else with whether the permission is held; a granting answer grants it.
// Safe to call from any thread.
class FakePermissionProbe final : public ScreenCapturePermissionProbe {
  public:
    explicit FakePermissionProbe(bool isGranted = false) : isGranted_(isGranted) {}

    bool preflight() const override;
    bool request() const override;

    void setGranted(bool isGranted);
    void scriptRequestAnswer(bool granted);
    int preflightCount() const;
    int requestCount() const;
    // The thread on which the latest request ran.
    std::thread::id requestThread() const;

  private:
    mutable std::mutex mutex_;
    mutable bool isGranted_;
    mutable std::deque<bool> scriptedAnswers_;
    mutable int preflightCount_ = 0;
    mutable int requestCount_ = 0;
    mutable std::thread::id requestThread_;
};

}  // namespace qm
