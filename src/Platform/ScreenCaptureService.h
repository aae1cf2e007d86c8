#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/CaptureStream.h"
#include "Platform/ShareableContent.h"

namespace qm {

// The content, or an error; both missing is possible and means the service returned nothing.
using ShareableContentHandler =
    std::function<void(std::shared_ptr<const ShareableContent> content, std::optional<Error> error)>;

// The screen-capture service. Main thread only; completions arrive on the main run loop, exactly once.
class ScreenCaptureService {
public:
    virtual ~ScreenCaptureService() = default;

    virtual void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly,
                                     ShareableContentHandler completion) = 0;
    virtual std::shared_ptr<CaptureStream> makeStream(ContentFilter filter, StreamConfiguration configuration,
                                                      std::weak_ptr<StreamDelegate> delegate) = 0;
};

}  // namespace qm
