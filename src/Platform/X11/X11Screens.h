#pragma once

#include <memory>
#include <string>

#include "Platform/Screens.h"
#include "Platform/X11/X11Connection.h"

namespace qm {

// The RandR monitors as screens, in screen space (y up). The monitor at the capture origin comes
// first, so its height is the one both spaces convert by. Main thread only.
class X11Screens final : public Screens {
public:
    // An empty name means $DISPLAY. Without a reachable display there are no screens.
    explicit X11Screens(std::string displayName = {});
    ~X11Screens() override;

    std::vector<ScreenInfo> screens() const override;
    std::optional<Size> displayPixelSize(std::uint32_t displayID) const override;

private:
    x11::X11Connection* connection() const;

    std::string displayName_;
    mutable std::unique_ptr<x11::X11Connection> connection_;
};

}  // namespace qm
