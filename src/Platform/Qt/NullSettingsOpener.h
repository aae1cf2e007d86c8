#pragma once

// NullSettingsOpener: this desktop has no settings pane for screen capture or the camera, so
// nothing opens.

#include "Platform/SystemSettingsOpener.h"

namespace qm {

class NullSettingsOpener final : public SystemSettingsOpener {
  public:
    bool openSettings(const std::string&) override { return false; }
};

}  // namespace qm
