#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ContentFilter.h"
#include "Platform/StreamConfiguration.h"
#include "Runtime/Result.h"
#include "Runtime/RunLoop.h"

namespace qm {

enum class FakeCaptureCall {
    getShareableContent,
    makeStream,
    addStreamOutput,
    startCapture,
    stopCapture,
    updateConfiguration,
    updateContentFilter,
};

// How one call of the fake service goes: after how long it completes, and whether it fails.
// `returnsNothing` makes a content request report neither content nor error.
struct FakeCallOutcome {
    Milliseconds latency{0};
    std::optional<Error> error;
    bool returnsNothing = false;
};

// One call as the fake saw it, with what was passed.
struct FakeCallRecord {
    FakeCaptureCall call = FakeCaptureCall::getShareableContent;
    int streamIndex = -1;  // the stream's number in creation order; -1 for the service's own calls
    bool excludingDesktopWindows = false;
    bool onScreenWindowsOnly = false;
    std::optional<ContentFilter> filter;
    std::optional<StreamConfiguration> configuration;
    std::string queueLabel;
};

// The script of outcomes and the log of calls, shared by the fake service and its streams.
class FakeCaptureCalls {
public:
    // Every call of this kind goes this way unless a one-off outcome is queued for it.
    void setDefault(FakeCaptureCall call, FakeCallOutcome outcome) { defaults_[index(call)] = std::move(outcome); }
    // The next call of this kind goes this way (queued outcomes are used in order).
    void script(FakeCaptureCall call, FakeCallOutcome outcome) { scripted_[index(call)].push_back(std::move(outcome)); }

    FakeCallOutcome take(FakeCaptureCall call);
    void record(FakeCallRecord record) { log_.push_back(std::move(record)); }

    const std::vector<FakeCallRecord>& log() const { return log_; }
    std::size_t count(FakeCaptureCall call) const;
    std::vector<FakeCallRecord> calls(FakeCaptureCall call) const;
    void clearLog() { log_.clear(); }

private:
    static std::size_t index(FakeCaptureCall call) { return static_cast<std::size_t>(call); }
    static constexpr std::size_t kCalls = 7;

    std::array<FakeCallOutcome, kCalls> defaults_{};
    std::array<std::deque<FakeCallOutcome>, kCalls> scripted_{};
    std::vector<FakeCallRecord> log_;
};

}  // namespace qm
