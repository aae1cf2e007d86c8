#pragma once

// QtAppPlatform: the real platform of the program: the Qt run loop, X11 capture and permission,
// X11 displays with Qt screens matched to them, Qt application events, activation and mouse, the
// Qt image loader, the POSIX file system, the GStreamer cameras, and worker threads for the
// permission request, the capture samples and the camera.

#include <memory>

#include "App/AppPlatform.h"

namespace qm {

class QtRunLoop;
class QtScreens;

class QtAppPlatform {
  public:
    // Needs the QApplication.
    QtAppPlatform();
    ~QtAppPlatform();

    const AppPlatform& platform() const { return platform_; }
    const std::shared_ptr<QtScreens>& screens() const { return screens_; }

  private:
    std::unique_ptr<QtRunLoop> loop_;
    std::shared_ptr<QtScreens> screens_;
    AppPlatform platform_;
};

}  // namespace qm
