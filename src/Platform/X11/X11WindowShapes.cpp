/*
 * Works out which parts of a window its bounding shape leaves out and adds them to the parts a
 * caller hides. Shapes are cached per window, frame and client each with their own entry, in the
 * coordinates of the top-level's picture. track creates the entries and must run before addTo,
 * which adds nothing for a window without them. Shape events and frame resizes only mark an entry
 * unread; the next addTo reads it again and has the areas left out before redrawn.
 */
#include "Platform/X11/X11WindowShapes.h"

#include <xcb/shape.h>

#include <algorithm>
#include <unordered_set>

#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

namespace {

// What of `bounds` none of `rects` covers, band by band from top to bottom.
std::vector<Rect> outsideOf(const Rect& bounds, const std::vector<Rect>& rects) {
    // The top and bottom edges of the rectangles cut the bounds into bands that each rectangle
    // either spans fully or misses. For bounds of 10 by 10 at the origin and a 6 by 4 rectangle at
    // (2, 0), the edges are 0, 4 and 10: the upper band leaves 0 to 2 and 8 to 10, the lower one 0
    // to 10.
    std::vector<double> edges{bounds.y, bounds.maxY()};
    for (const Rect& r : rects) {
        if (r.y > bounds.y && r.y < bounds.maxY()) edges.push_back(r.y);
        if (r.maxY() > bounds.y && r.maxY() < bounds.maxY()) edges.push_back(r.maxY());
    }
    std::sort(edges.begin(), edges.end());
    // Rectangles often share an edge; a duplicate would make a band of no height.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Rect> outside;
    std::vector<std::pair<double, double>> covered, gaps, previousGaps;
    std::size_t previousStart = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const double top = edges[i], bottom = edges[i + 1];
        covered.clear();
        for (const Rect& r : rects)
            if (r.y <= top && r.maxY() >= bottom && r.maxX() > bounds.x && r.x < bounds.maxX())
                covered.emplace_back(std::max(r.x, bounds.x), std::min(r.maxX(), bounds.maxX()));
        std::sort(covered.begin(), covered.end());
        gaps.clear();
        double x = bounds.x;
        for (const auto& [from, to] : covered) {
            if (from > x) gaps.emplace_back(x, from);
            // The maximum matters when a rectangle ends inside an earlier one: after 0 to 6, the
            // span 2 to 4 must not pull x back to 4 and open a false gap.
            x = std::max(x, to);
        }
        if (x < bounds.maxX()) gaps.emplace_back(x, bounds.maxX());
        // A band with the same gaps as the one above lengthens its pieces.
        if (gaps == previousGaps) {
            // The pieces from previousStart on are those of the band above. One from 0 to 4
            // followed by an equal band from 4 to 7 grows to a height of 7.
            for (std::size_t k = previousStart; k < outside.size(); ++k) outside[k].height = bottom - outside[k].y;
            continue;
        }
        previousStart = outside.size();
        for (const auto& [from, to] : gaps) outside.push_back(Rect{from, top, to - from, bottom - top});
        previousGaps = gaps;
    }
    return outside;
}

}  // namespace

X11WindowShapes::X11WindowShapes(const X11Connection& connection) : connection_(connection) {
    // The reply belongs to xcb's own cache and must not be freed.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_.get(), &xcb_shape_id);
    isAvailable_ = shape && shape->present;
    if (isAvailable_) firstEvent_ = shape->first_event;
}

bool X11WindowShapes::noteEvent(const xcb_generic_event_t& event, xcb_window_t& changed) {
    // The mask drops the top bit, which marks events sent by another client. On false, `changed`
    // is left untouched.
    if (!isAvailable_ || (event.response_type & 0x7f) != firstEvent_ + XCB_SHAPE_NOTIFY) return false;
    const auto& e = reinterpret_cast<const xcb_shape_notify_event_t&>(event);
    changed = XCB_NONE;
    // Clip and input shapes do not alter the outline, so the event is consumed without naming a
    // window.
    if (e.shape_kind != XCB_SHAPE_SK_BOUNDING) return true;
    const auto it = shapes_.find(e.affected_window);
    if (it == shapes_.end()) return true;
    // The old `outside` stays in the entry, because read hands it back as the area to redraw.
    it->second.isRead = false;
    changed = e.affected_window;
    return true;
}

void X11WindowShapes::track(const std::vector<X11TopLevel>& windows) {
    if (!isAvailable_) return;
    std::unordered_set<xcb_window_t> present;
    for (const X11TopLevel& w : windows) {
        // An input-only window has no pixels to hide; an entry it may have had is dropped below.
        if (w.isInputOnly) continue;
        for (const xcb_window_t window : {w.frame, w.client}) {
            present.insert(window);
            const auto [it, isNew] = shapes_.try_emplace(window);
            // The selection lasts on the server, so it is made once per entry, also when frame and
            // client are the same window.
            if (isNew) xcb_shape_select_input(connection_.get(), window, 1);
            // A frame that changed size may hold its client elsewhere, at another size.
            if (window == w.frame && it->second.frameSize != Size{w.frameRect.width, w.frameRect.height}) {
                it->second.frameSize = Size{w.frameRect.width, w.frameRect.height};
                if (w.client != w.frame) {
                    const auto client = shapes_.find(w.client);
                    if (client != shapes_.end()) client->second.isRead = false;
                }
            }
        }
    }
    for (auto it = shapes_.begin(); it != shapes_.end();) it = present.count(it->first) ? std::next(it) : shapes_.erase(it);
}

// If the number is handed out again, track must see it as new, or the new window's shape events
// would not be selected.
void X11WindowShapes::forget(xcb_window_t window) { shapes_.erase(window); }

// Refreshes the entry and returns what it left out before. When a reply is missing, `outside`
// stays empty and the entry still counts as read, so the window is not asked again until it is
// next marked unread.
std::vector<Rect> X11WindowShapes::read(const X11TopLevel& top, xcb_window_t window, Shape& shape) {
    xcb_connection_t* c = connection_.get();
    std::vector<Rect> before = std::move(shape.outside);
    const Size frameSize = shape.frameSize;
    shape = Shape{};
    // Without the saved size, the next track would take the frame for resized and mark its client
    // unread again.
    shape.frameSize = frameSize;
    shape.isRead = true;
    const bool isClient = window != top.frame;
    const auto extentsCookie = xcb_shape_query_extents(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto whereCookie = xcb_translate_coordinates(c, window, top.frame, 0, 0);
    const auto extents = reply<xcb_shape_query_extents_reply_t>(c, xcb_shape_query_extents_reply, extentsCookie);
    const auto geometry = reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, geometryCookie);
    const auto where = reply<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, whereCookie);
    if (!geometry || !where) return before;
    // The window's own coordinates start inside its border; its picture's at the frame's outer edge.
    const double x0 = top.border + (isClient ? where->dst_x : 0), y0 = top.border + (isClient ? where->dst_y : 0);
    // With a frame border of 1 and a client at (4, 20) inside it, the client's origin is (5, 21).
    // It is set before the return for unshaped windows because addTo needs it to redraw.
    shape.origin = Point{x0, y0};
    if (!extents || !extents->bounding_shaped) return before;
    const auto rectangles = reply<xcb_shape_get_rectangles_reply_t>(
        c, xcb_shape_get_rectangles_reply, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING));
    if (!rectangles) return before;
    const double border = geometry->border_width;
    // Shape rectangles count from inside the border and may be negative, so the bounds take the
    // border in: at x0 = 5, a width of 100 with a border of 2 spans from 3 to 107.
    const Rect bounds{x0 - border, y0 - border, geometry->width + 2 * border, geometry->height + 2 * border};
    std::vector<Rect> rects;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(rectangles.get());
    const int count = xcb_shape_get_rectangles_rectangles_length(rectangles.get());
    rects.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) rects.push_back(Rect{x0 + r[i].x, y0 + r[i].y, double(r[i].width), double(r[i].height)});
    // A shape without rectangles leaves out the whole bounds.
    shape.outside = outsideOf(bounds, rects);
    return before;
}

void X11WindowShapes::addTo(const X11TopLevel& window, std::vector<Rect>& hiddenParts) {
    if (!isAvailable_ || window.isInputOnly) return;
    const auto frame = shapes_.find(window.frame), client = shapes_.find(window.client);
    if (frame == shapes_.end() || client == shapes_.end()) return;
    std::vector<Rect> before;
    // When both are the same window, the second pass finds it read already and does not read it
    // twice.
    for (const auto& it : {frame, client}) {
        if (it->second.isRead) continue;
        std::vector<Rect> b = read(window, it->first, it->second);
        before.insert(before.end(), b.begin(), b.end());
    }
    // What a shape left out holds no drawing of the client's. Where it may show now, frame and
    // client are asked to draw there (their background, if they have one, and an expose), so that
    // the drawing comes after the change and uncovers it.
    xcb_connection_t* c = connection_.get();
    for (const Rect& r : before) {
        for (const auto& it : {frame, client}) {
            // The areas are in picture coordinates, while a clear counts from the window's own
            // origin.
            const Point o = it->second.origin;
            xcb_clear_area(c, 1, it->first, std::int16_t(r.x - o.x), std::int16_t(r.y - o.y), std::uint16_t(r.width),
                           std::uint16_t(r.height));
            if (window.client == window.frame) break;
        }
    }
    // Both lists are in picture coordinates, so they can be joined as they are, and pieces of the
    // two may overlap.
    hiddenParts.insert(hiddenParts.end(), frame->second.outside.begin(), frame->second.outside.end());
    if (window.client != window.frame)
        hiddenParts.insert(hiddenParts.end(), client->second.outside.begin(), client->second.outside.end());
}

}  // namespace qm::x11
