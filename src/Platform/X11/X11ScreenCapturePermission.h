#pragma once

#include <string>

#include "Platform/ScreenCapturePermissionProbe.h"

namespace qm {

// X11 has no capture permission of its own: capture is possible when a display is reachable that
// offers Composite, Damage, SHM, RandR and X-Resource (each one missing is logged once while it
// stays missing), and it is not an Xwayland server, which sees none of the session's native
// windows. Asking changes nothing, so a request checks again.
class X11ScreenCapturePermission final : public ScreenCapturePermissionProbe {
public:
    // An empty name means $DISPLAY.
    explicit X11ScreenCapturePermission(std::string displayName = {}) : displayName_(std::move(displayName)) {}

    bool preflight() const override;
    bool request() const override { return preflight(); }

private:
    std::string displayName_;
};

}  // namespace qm
