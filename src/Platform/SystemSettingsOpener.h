#pragma once

#include <string>

namespace qm {

// Opens a pane of the system's settings. Main thread only.
class SystemSettingsOpener {
  public:
    virtual ~SystemSettingsOpener() = default;

    // The address names the pane (for example the screen-recording privacy pane); the implementation
    // maps it to the nearest settings action of the desktop. False when nothing could be opened.
    virtual bool openSettings(const std::string& address) = 0;
};

}  // namespace qm
