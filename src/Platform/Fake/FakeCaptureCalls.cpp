/*
 * Plays back scripted outcomes and searches the log for calls of one kind.
 */
#include "Platform/Fake/FakeCaptureCalls.h"

#include <algorithm>

namespace qm {

FakeCallOutcome FakeCaptureCalls::take(FakeCaptureCall call) {
    auto& queue = scripted_[index(call)];
    // The default is copied and stays, while a queued outcome is used up: with one failure queued,
    // the first call fails and the second follows the default.
    if (queue.empty()) return defaults_[index(call)];
    FakeCallOutcome outcome = std::move(queue.front());
    queue.pop_front();
    return outcome;
}

std::size_t FakeCaptureCalls::count(FakeCaptureCall call) const {
    return std::size_t(std::count_if(log_.begin(), log_.end(), [call](const FakeCallRecord& r) { return r.call == call; }));
}

std::vector<FakeCallRecord> FakeCaptureCalls::calls(FakeCaptureCall call) const {
    std::vector<FakeCallRecord> result;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(result),
                 [call](const FakeCallRecord& r) { return r.call == call; });
    return result;
}

}  // namespace qm
