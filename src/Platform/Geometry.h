#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A rectangle in capture space: points, y growing downwards (X11 and the capture service agree).
// Follows the usual rectangle algebra: negative sizes are standardised, and an empty
// intersection is the null rectangle.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;

    static Rect null() {
        const double inf = std::numeric_limits<double>::infinity();
        return Rect{inf, inf, 0, 0};
    }
    bool isNull() const { return std::isinf(x) || std::isinf(y); }
    bool isEmpty() const { return isNull() || width <= 0 || height <= 0; }

    Rect standardized() const {
        Rect r = *this;
        if (r.width < 0) {
            r.x += r.width;
            r.width = -r.width;
        }
        if (r.height < 0) {
            r.y += r.height;
            r.height = -r.height;
        }
        return r;
    }
    double minX() const { return standardized().x; }
    double minY() const { return standardized().y; }
    double maxX() const { return standardized().x + standardized().width; }
    double maxY() const { return standardized().y + standardized().height; }
    Size size() const { return Size{width, height}; }

    // Null when the two do not overlap; touching edges give a zero-sized, non-null rectangle.
    Rect intersection(const Rect& other) const {
        if (isNull() || other.isNull()) return null();
        const Rect a = standardized(), b = other.standardized();
        const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
        const double right = std::min(a.x + a.width, b.x + b.width);
        const double bottom = std::min(a.y + a.height, b.y + b.height);
        if (right < left || bottom < top) return null();
        return Rect{left, top, right - left, bottom - top};
    }
    bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }
    Rect united(const Rect& other) const {
        if (isNull()) return other;
        if (other.isNull()) return *this;
        const Rect a = standardized(), b = other.standardized();
        const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        const double right = std::max(a.x + a.width, b.x + b.width);
        const double bottom = std::max(a.y + a.height, b.y + b.height);
        return Rect{left, top, right - left, bottom - top};
    }
    // Positive insets shrink, negative ones grow; a rectangle inset past empty becomes null.
    Rect insetBy(double dx, double dy) const {
        if (isNull()) return *this;
        Rect r = standardized();
        r.x += dx;
        r.y += dy;
        r.width -= 2 * dx;
        r.height -= 2 * dy;
        if (r.width < 0 || r.height < 0) return null();
        return r;
    }
    // The smallest rectangle with whole-point edges that contains this one.
    Rect integral() const {
        if (isNull()) return *this;
        const Rect r = standardized();
        const double left = std::floor(r.x), top = std::floor(r.y);
        const double right = std::ceil(r.x + r.width), bottom = std::ceil(r.y + r.height);
        return Rect{left, top, right - left, bottom - top};
    }
    Rect offsetBy(double dx, double dy) const { return Rect{x + dx, y + dy, width, height}; }
    bool contains(Point p) const { return !isNull() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
};

}  // namespace qm
