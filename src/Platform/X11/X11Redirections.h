#pragma once

#include <functional>
#include <unordered_set>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// Which children of the root this connection redirects (Composite, automatic): every one as it
// is made, so its pixmap exists before it can show, and let go again once it is known to hold a
// window of this process. Those are never read, and a frame around a window the program keeps
// redirected itself would make the server hold its pixels twice. Capture thread only.
class X11Redirections {
public:
    explicit X11Redirections(const X11Connection& connection) : connection_(connection) {}

    // Redirects every child of the root there is now; false when they cannot be listed.
    bool redirectExisting();
    // A new child of the root.
    void noteCreated(xcb_window_t window);
    // No longer a child of the root.
    void letGo(xcb_window_t window);
    // Destroyed.
    void forget(xcb_window_t window);
    // Lets go of the windows `isOwn` names among these; they stay let go while they exist.
    void update(const std::vector<X11TopLevel>& windows, const std::function<bool(const X11TopLevel&)>& isOwn);
    bool isRedirected(xcb_window_t window) const { return redirected_.count(window) != 0; }

private:
    void redirect(xcb_window_t window);

    const X11Connection& connection_;
    std::unordered_set<xcb_window_t> redirected_;
    std::unordered_set<xcb_window_t> own_;
};

}  // namespace qm::x11
