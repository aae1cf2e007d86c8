#pragma once

#include <optional>

#include "Platform/Compositor.h"
#include "Platform/X11/X11Connection.h"

namespace qm::x11 {

// The pointer's picture (XFixes) and where it is. Capture thread only.
class X11CursorSource {
public:
    explicit X11CursorSource(const X11Connection& connection);

    // The cursor's shape changed (XFixes notification): read it again on the next poll. Until then
    // the old shape stands, so no frame goes out without the pointer.
    void noteShapeChanged() { isShapeStale_ = true; }
    // A shape change waits to be read: poll now rather than at the next pointer poll.
    bool needsPoll() const { return isShapeStale_; }
    // Reads the position (and the shape when needed); true when either moved or changed.
    bool poll();
    // The cursor as a source placed by its hotspot; none when hidden or unknown.
    std::optional<CompositeSource> source() const;
    // Changes with every new shape.
    std::uint64_t shapeVersion() const { return shapeVersion_; }

private:
    struct Shape {
        SharedImage image;
        int xhot = 0, yhot = 0;
    };
    const X11Connection& connection_;
    std::optional<Shape> shape_;
    std::optional<Point> position_;
    std::uint64_t shapeVersion_ = 0;
    bool isShapeStale_ = false;
};

}  // namespace qm::x11
