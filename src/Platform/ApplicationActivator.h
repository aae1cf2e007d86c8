#pragma once

namespace qm {

// Brings the application to the front. Main thread only.
class ApplicationActivator {
  public:
    virtual ~ApplicationActivator() = default;

    // Makes the application the active one even while another application is in use.
    virtual void activateIgnoringOtherApps() = 0;
};

}  // namespace qm
