/*
 * Holds a colour as four plain doubles, opaque black by default; no range is enforced here, so
 * premultipliedPixel clamps the components when it packs them.
 */
#pragma once

namespace qm {

// Components are fractions of 1, not premultiplied.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const Color&) const = default;

    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color gray(double white, double alpha = 1) { return {white, white, white, alpha}; }
};

}  // namespace qm
