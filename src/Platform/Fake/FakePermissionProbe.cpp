/*
 * Plays a permission check from a flag and a queue of scripted answers, counting calls; one mutex
 * guards all of it, so tests may steer it while another thread asks.
 */
#include "Platform/Fake/FakePermissionProbe.h"

namespace qm {

bool FakePermissionProbe::preflight() const {
    std::lock_guard lock(mutex_);
    ++preflightCount_;
    return isGranted_;
}

bool FakePermissionProbe::request() const {
    std::lock_guard lock(mutex_);
    ++requestCount_;
    requestThread_ = std::this_thread::get_id();
    if (!scriptedAnswers_.empty()) {
        const bool answer = scriptedAnswers_.front();
        scriptedAnswers_.pop_front();
        // A refusal is returned but revokes nothing: with the permission held and false scripted,
        // request() gives false and preflight() still gives true.
        if (answer) isGranted_ = true;
        return answer;
    }
    return isGranted_;
}

void FakePermissionProbe::setGranted(bool isGranted) {
    std::lock_guard lock(mutex_);
    isGranted_ = isGranted;
}

void FakePermissionProbe::scriptRequestAnswer(bool granted) {
    std::lock_guard lock(mutex_);
    scriptedAnswers_.push_back(granted);
}

int FakePermissionProbe::preflightCount() const {
    std::lock_guard lock(mutex_);
    return preflightCount_;
}

int FakePermissionProbe::requestCount() const {
    std::lock_guard lock(mutex_);
    return requestCount_;
}

}  // namespace qm

namespace qm {

// A default id, equal to no running thread's, until the first request.
std::thread::id FakePermissionProbe::requestThread() const {
    std::lock_guard lock(mutex_);
    return requestThread_;
}

}  // namespace qm
