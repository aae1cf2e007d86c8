#pragma once

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/Geometry.h"
#include "Platform/X11/X11Connection.h"

namespace qm::x11 {

// One window that reaches the screen as a whole: a child of the root (under a reparenting window
// manager the frame, which holds the decorations) and the client window the user knows it by.
struct X11TopLevel {
    xcb_window_t frame = XCB_NONE;
    xcb_window_t client = XCB_NONE;  // the frame itself when nothing manages it
    Rect frameRect;                  // capture space, the border included
    double border = 0;               // its width, where the window's own coordinates start in its picture
    bool isViewable = false;
    bool isOverrideRedirect = false;
    bool isManaged = false;  // listed by the window manager
    bool isInputOnly = false;
    std::uint8_t depth = 0;
    xcb_visualid_t visual = XCB_NONE;
    // Parts of its picture (its own coordinates) left out of a frame: what windows of hidden
    // processes inside it show. Set by the capture session for the windows it shows.
    std::vector<Rect> hiddenParts;
    bool operator==(const X11TopLevel&) const = default;
};

struct X11WindowTree {
    bool hasWindowManager = false;
    std::vector<X11TopLevel> bottomToTop;
    xcb_window_t activeClient = XCB_NONE;
};

// Reads the stacking order. Under a window manager its managed clients come from
// _NET_CLIENT_LIST_STACKING and are placed where their frames stand among the root's children;
// unmanaged windows (menus, tooltips, the manager's own) stand where they are. Without one, the
// root's children are the windows. Windows that vanish while this runs are left out.
X11WindowTree readWindowTree(const X11Connection& connection);

}  // namespace qm::x11
