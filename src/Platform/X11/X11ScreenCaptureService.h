#pragma once

#include <memory>
#include <string>

#include "Platform/ScreenCaptureService.h"
#include "Runtime/RunLoop.h"
#include "Runtime/SerialQueue.h"

namespace qm {

// The screen-capture service over X11. Shareable content is gathered on a worker thread with a
// connection of its own and handed back on the main run loop; each stream has its own thread.
class X11ScreenCaptureService final : public ScreenCaptureService {
public:
    // An empty name means $DISPLAY.
    explicit X11ScreenCaptureService(RunLoop& loop, std::string displayName = {});
    ~X11ScreenCaptureService() override;

    void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly,
                             ShareableContentHandler completion) override;
    std::shared_ptr<CaptureStream> makeStream(ContentFilter filter, StreamConfiguration configuration,
                                              std::weak_ptr<StreamDelegate> delegate) override;

private:
    struct Worker;
    RunLoop& loop_;
    std::string displayName_;
    std::shared_ptr<Worker> worker_;
    std::unique_ptr<ThreadSerialQueue> queue_;
};

}  // namespace qm
