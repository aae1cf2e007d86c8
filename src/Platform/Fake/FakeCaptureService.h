#pragma once

#include <memory>
#include <vector>

#include "Platform/Fake/FakeCaptureCalls.h"
#include "Platform/Fake/FakeCaptureStream.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/ScreenCaptureService.h"
#include "Runtime/RunLoop.h"

namespace qm {

// The screen-capture service over a fake desktop. Completions come on the run loop, never inside
// the call; each call's latency and failure can be scripted, and every call is logged.
class FakeCaptureService final : public ScreenCaptureService {
public:
    FakeCaptureService(RunLoop& loop, std::shared_ptr<FakeDesktop> desktop);

    // The content is read from the desktop when the call completes, not when it is made.
    void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly,
                             ShareableContentHandler completion) override;
    std::shared_ptr<CaptureStream> makeStream(ContentFilter filter, StreamConfiguration configuration,
                                              std::weak_ptr<StreamDelegate> delegate) override;

    FakeDesktop& desktop() { return *desktop_; }
    FakeCaptureCalls& calls() { return *calls_; }
    const FakeCaptureCalls& calls() const { return *calls_; }
    // Streams still alive, in creation order.
    std::vector<std::shared_ptr<FakeCaptureStream>> liveStreams() const;
    // The stream made at this place in creation order, when it is still alive.
    std::shared_ptr<FakeCaptureStream> stream(int index) const;
    std::shared_ptr<FakeCaptureStream> lastStream() const;
    int streamsMade() const { return int(streams_.size()); }

private:
    RunLoop* loop_;
    std::shared_ptr<FakeDesktop> desktop_;
    std::shared_ptr<FakeCaptureCalls> calls_ = std::make_shared<FakeCaptureCalls>();
    std::vector<std::weak_ptr<FakeCaptureStream>> streams_;
};

}  // namespace qm
