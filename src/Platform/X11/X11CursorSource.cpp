/*
 * Follows the pointer's position and picture and offers them as a layer to composite. poll() asks
 * for the position every time but for the picture only when there is none yet or it was marked
 * stale; source() answers from what was last read.
 */
#include "Platform/X11/X11CursorSource.h"

#include <cstring>

#include <xcb/xfixes.h>

#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

X11CursorSource::X11CursorSource(const X11Connection& connection) : connection_(connection) {}

bool X11CursorSource::poll() {
    xcb_connection_t* c = connection_.get();
    // Without XFixes no shape is ever read, so source() stays empty.
    const bool needsShape = (!shape_ || isShapeStale_) && connection_.extensions().xfixes;
    // Cleared even when nothing can be read, or needsPoll() would keep answering true.
    isShapeStale_ = false;
    xcb_xfixes_get_cursor_image_cookie_t imageCookie{};
    // Sent ahead of the pointer query so both share one round trip.
    if (needsShape) imageCookie = xcb_xfixes_get_cursor_image(c);
    auto pointer = reply<xcb_query_pointer_reply_t>(c, xcb_query_pointer_reply, xcb_query_pointer(c, connection_.root()));
    bool changed = false;
    if (needsShape) {
        auto r = reply<xcb_xfixes_get_cursor_image_reply_t>(c, xcb_xfixes_get_cursor_image_reply, imageCookie);
        if (r && r->width > 0 && r->height > 0) {
            Image image = Image::make(r->width, r->height);
            // XFixes hands out premultiplied ARGB words, the layout Image keeps.
            std::memcpy(image.pixels.data(), xcb_xfixes_get_cursor_image_cursor_image(r.get()), image.pixels.size());
            // A new image replaces the old one, so sources already handed out keep their picture.
            shape_ = Shape{std::make_shared<const Image>(std::move(image)), r->xhot, r->yhot};
            ++shapeVersion_;
            changed = true;
        }
    }
    std::optional<Point> position;
    // With the pointer on another screen the position is empty, which hides the cursor.
    if (pointer && pointer->same_screen) position = Point{double(pointer->root_x), double(pointer->root_y)};
    if (position != position_) {
        position_ = position;
        changed = true;
    }
    return changed;
}

std::optional<CompositeSource> X11CursorSource::source() const {
    if (!shape_ || !position_) return std::nullopt;
    const Image& image = *shape_->image;
    // A pointer at 100,50 with hotspot 4,3 puts the picture's corner at 96,47; near the screen's
    // edge it can be negative.
    return CompositeSource{shape_->image, Rect{position_->x - shape_->xhot, position_->y - shape_->yhot,
                                               double(image.width), double(image.height)}};
}

}  // namespace qm::x11
