#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/Geometry.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// What of a top-level's picture lies outside its bounding shape (SHAPE extension), its own or its
// client's. The pixmap holds a whole rectangle, and where the shape leaves it out the client never
// draws: the server filled it with a copy of what was on screen below, which may be a hidden
// window, so that part is left out of frames like a hidden part. Capture thread only.
class X11WindowShapes {
public:
    explicit X11WindowShapes(const X11Connection& connection);

    // Whether the event is a shape change; the window whose shape changed is then stale.
    bool noteEvent(const xcb_generic_event_t& event, xcb_window_t& changed);
    // Starts following these top-levels (frame and client), forgetting the others.
    void track(const std::vector<X11TopLevel>& windows);
    // Adds the parts outside the shapes, in the top-level's picture coordinates.
    void addTo(const X11TopLevel& window, std::vector<Rect>& hiddenParts);
    void forget(xcb_window_t window);

private:
    struct Shape {
        bool isRead = false;
        Size frameSize;  // a frame's, as last tracked
        // What of the window its shape leaves out, in its top-level's picture; none for an
        // unshaped window.
        std::vector<Rect> outside;
        Point origin;  // of the window's own coordinates in the picture
    };
    // Reads the window's shape again; what it left out before.
    std::vector<Rect> read(const X11TopLevel& top, xcb_window_t window, Shape& shape);

    const X11Connection& connection_;
    bool isAvailable_ = false;
    std::uint8_t firstEvent_ = 0;
    std::unordered_map<xcb_window_t, Shape> shapes_;
};

}  // namespace qm::x11
