/*
 * Answers content requests and makes streams over a fake desktop. A content request is logged,
 * takes its outcome from the script and is completed by a job on the run loop. Streams share the
 * loop, the desktop and the call log with the service, which holds them weakly and so does not
 * keep them alive.
 */
#include "Platform/Fake/FakeCaptureService.h"

namespace qm {

FakeCaptureService::FakeCaptureService(RunLoop& loop, std::shared_ptr<FakeDesktop> desktop)
    : loop_(&loop), desktop_(std::move(desktop)) {}

void FakeCaptureService::getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly,
                                             ShareableContentHandler completion) {
    FakeCallRecord r;
    r.call = FakeCaptureCall::getShareableContent;
    r.excludingDesktopWindows = excludingDesktopWindows;
    r.onScreenWindowsOnly = onScreenWindowsOnly;
    calls_->record(std::move(r));
    const FakeCallOutcome outcome = calls_->take(FakeCaptureCall::getShareableContent);
    // The job captures the desktop and not the service, so it does not need the service to be
    // alive when it runs. Its outcome was taken at the call, so queued outcomes go to requests in
    // the order they were made, even when their latencies make them finish in another.
    auto finish = [desktop = desktop_, outcome, excludingDesktopWindows, onScreenWindowsOnly,
                   completion = std::move(completion)] {
        // A scripted error wins over returnsNothing when both are set.
        if (outcome.error) return completion(nullptr, outcome.error);
        if (outcome.returnsNothing) return completion(nullptr, std::nullopt);
        completion(std::make_shared<const ShareableContent>(
                       desktop->shareableContent(excludingDesktopWindows, onScreenWindowsOnly)),
                   std::nullopt);
    };
    if (outcome.latency.count() > 0)
        loop_->postAfter(outcome.latency, std::move(finish));
    else
        loop_->post(std::move(finish));
}

std::shared_ptr<CaptureStream> FakeCaptureService::makeStream(ContentFilter filter, StreamConfiguration configuration,
                                                              std::weak_ptr<StreamDelegate> delegate) {
    FakeCallRecord r;
    r.call = FakeCaptureCall::makeStream;
    r.streamIndex = int(streams_.size());
    // Copied, because the originals are moved into the stream below.
    r.filter = filter;
    r.configuration = configuration;
    calls_->record(std::move(r));
    auto stream = std::make_shared<FakeCaptureStream>(*loop_, desktop_, calls_, int(streams_.size()), std::move(filter),
                                                      std::move(configuration), std::move(delegate));
    // Entries of dead streams stay in place, since a position here is the stream's index:
    // stream(2) still means the third one made after the first two are gone.
    streams_.push_back(stream);
    return stream;
}

std::vector<std::shared_ptr<FakeCaptureStream>> FakeCaptureService::liveStreams() const {
    std::vector<std::shared_ptr<FakeCaptureStream>> result;
    for (const auto& weak : streams_)
        if (auto s = weak.lock()) result.push_back(std::move(s));
    return result;
}

std::shared_ptr<FakeCaptureStream> FakeCaptureService::stream(int index) const {
    if (index < 0 || index >= int(streams_.size())) return nullptr;
    return streams_[std::size_t(index)].lock();
}

std::shared_ptr<FakeCaptureStream> FakeCaptureService::lastStream() const {
    return streams_.empty() ? nullptr : streams_.back().lock();
}

}  // namespace qm
