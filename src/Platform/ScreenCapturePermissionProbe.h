#pragma once

namespace qm {

// Whether the program may capture the screen.
class ScreenCapturePermissionProbe {
  public:
    virtual ~ScreenCapturePermissionProbe() = default;

    // Answers without asking the user. Main thread.
    virtual bool preflight() const = 0;
    // Asks the system and answers whether the permission is now held. May block for as long as the
    // user takes to answer, so it is never called on the main thread.
    virtual bool request() const = 0;
};

}  // namespace qm
