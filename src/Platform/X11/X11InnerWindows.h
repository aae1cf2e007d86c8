#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/Geometry.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// A mapped window inside a top-level window, possibly made by another process. One whose
// top-level was unmapped after the pixmap was named still shows in that pixmap, so it is kept.
struct X11InnerWindow {
    xcb_window_t window = XCB_NONE;
    Rect rect;  // in the top-level's picture (its border included), cut to the windows around it
    std::optional<std::int32_t> processID;
};

// Follows the windows inside each top-level window: structure events on every one of them tell
// when a child appears, moves or goes, and the owners come from the client that made each one.
// Capture thread only.
class X11InnerWindows {
public:
    explicit X11InnerWindows(const X11Connection& connection) : connection_(connection) {}

    // Follows the viewable windows, forgets the others; one whose size changed is read again, as
    // windows inside that lay beyond its edge may show now.
    void track(const std::vector<X11TopLevel>& windows);
    // Something changed among the children of `parent`; the top-level that holds it, read again
    // at the next refresh, or XCB_NONE when none followed holds it.
    xcb_window_t noteChange(xcb_window_t parent);
    // Reads what changed since.
    void refresh();
    // The mapped windows inside a followed top-level, outermost first; empty when it has none.
    const std::vector<X11InnerWindow>& of(xcb_window_t frame) const;
    // Parts of the top-level's picture (its own coordinates) whose windows were not all read:
    // the inside of a window nested too deep, or of one holding windows past the count we read,
    // or the whole picture when the top-level could not be read. Nothing there may be shown.
    const std::vector<Rect>& unreadParts(xcb_window_t frame) const;

private:
    struct Subtree {
        std::vector<X11InnerWindow> windows;
        std::vector<Rect> unread;
        Rect size;  // the top-level's, border included, when it was read
        bool isStale = true;
    };

    const X11Connection& connection_;
    std::unordered_map<xcb_window_t, Subtree> subtrees_;
    // Every window we listen on, each to the top-level holding it (a top-level to itself).
    std::unordered_map<xcb_window_t, xcb_window_t> topOf_;
};

}  // namespace qm::x11
