#pragma once

#include <cstdint>

class QWidget;

namespace qm {

// Keeps a top-level window's pixels whole in the X server for any reader at any time. A window that
// lies off every screen, as the docked Output window does, has no pixels of its own: a client that
// starts reading it through Composite gets a new pixmap, black until the program has answered the
// exposure. Redirected by us for its whole life, the window always has its pixmap, which every paint
// keeps up to date, and a later reader's redirection shares that pixmap as it is.
class WindowPixmapKeeper {
  public:
    // Redirects the widget's X window unless it is the one redirected last; run after every show, as
    // the X window may have been made anew. Nothing off the xcb platform.
    void keep(QWidget& topLevel);

  private:
    std::uint32_t kept_ = 0;
};

}  // namespace qm
