/*
 * Turns sizes and overlay settings into rectangles, centres and diameters, keeping no state. Both
 * overlay functions fit the canvas with canvasRect, size the overlay with cameraDiameter and place
 * it with cameraOverlayCenter; the output one places it within the canvas rectangle, the preview
 * one within the whole view. visibleOverlaySquare turns such a placement into a square, or into
 * nothing.
 */
#include "Windows/OutputGeometry.h"

#include <algorithm>
#include <cmath>

namespace qm {

Rect canvasRect(Size view, Size canvas) {
    const double W = view.width, H = view.height, cw = canvas.width, ch = canvas.height;
    // Written as a negation so that NaN, which fails every comparison, also ends up here.
    if (!(cw > 0 && ch > 0 && W > 0 && H > 0)) return Rect{0, 0, W, H};
    const double aspect = cw / ch;
    double width = 0, height = 0;
    // A view narrower than the canvas is limited by its width: 1920 x 1080 in 1000 x 1000 gives
    // 1000 x 562.5 at y 218.75.
    if (W / H < aspect) {
        width = W;
        height = W / aspect;
    } else {
        height = H;
        width = aspect * H;
    }
    return Rect{(W - width) / 2, (H - height) / 2, width, height};
}

double cameraDiameter(double sizeScale, const Rect& canvas, double bound) {
    // On a 1600 x 900 canvas a sizeScale of 1.5 gives 1.5 x 108 = 162; on 600 x 400 the floor
    // applies and gives 1.5 x 80 = 120.
    const double diameter = sizeScale * std::max(0.12 * std::min(canvas.width, canvas.height), 80.0);
    const double limit = std::isfinite(bound) && bound > 0 ? bound : 0;
    // NaN must be caught before std::min, which would return it; an infinite diameter passes and
    // is cut to the limit.
    if (std::isnan(diameter) || diameter <= 0) return 0;
    return std::min(diameter, limit);
}

Point cameraOverlayCenter(const CameraOverlayConfiguration& c, const Rect& rect, double diameter) {
    // The radius is added so that the overlay's edge, not its centre, keeps the margin. On a
    // centred axis the margins have no effect.
    const double r = diameter / 2;
    const double left = rect.minX() + r + c.marginLeft;
    const double right = rect.maxX() - r - c.marginRight;
    const double midX = rect.minX() + rect.width / 2;
    const double top = rect.minY() + r + c.marginTop;
    const double bottom = rect.maxY() - r - c.marginBottom;
    const double midY = rect.minY() + rect.height / 2;
    switch (c.position) {
        case CameraPosition::topLeft: return {left, top};
        case CameraPosition::top: return {midX, top};
        case CameraPosition::topRight: return {right, top};
        case CameraPosition::left: return {left, midY};
        case CameraPosition::center: return {midX, midY};
        case CameraPosition::right: return {right, midY};
        case CameraPosition::bottomLeft: return {left, bottom};
        case CameraPosition::bottom: return {midX, bottom};
        case CameraPosition::bottomRight: return {right, bottom};
    }
    return {midX, midY};
}

CameraOverlayPlacement outputCameraOverlay(Size view, Size canvas, const CameraOverlayConfiguration& configuration) {
    const Rect rect = canvasRect(view, canvas);
    const double diameter = cameraDiameter(configuration.sizeScale, rect, std::max(view.width, view.height));
    return {cameraOverlayCenter(configuration, rect, diameter), diameter, 1};
}

CameraOverlayPlacement previewCameraOverlay(Size view, Size reference, Size canvas,
                                            const CameraOverlayConfiguration& configuration) {
    // A reference side that is not positive leaves its axis unscaled.
    const double sx = reference.width > 0 ? view.width / reference.width : 1;
    const double sy = reference.height > 0 ? view.height / reference.height : 1;
    const double s = std::min(sx, sy);
    const Rect rect = canvasRect(reference, canvas);
    // The factor goes in through sizeScale, so the floor of 80 shrinks too: a 400 x 225 preview of
    // a 1600 x 900 window and canvas gives 0.25 x 108 = 27 at sizeScale 1. Fitting the canvas to
    // the preview instead would hit the floor and give 80.
    const double diameter =
        cameraDiameter(s * configuration.sizeScale, rect, std::max(view.width, view.height));
    CameraOverlayConfiguration scaled = configuration;
    scaled.marginTop *= sy;
    scaled.marginBottom *= sy;
    scaled.marginLeft *= sx;
    scaled.marginRight *= sx;
    const Point center = cameraOverlayCenter(scaled, Rect{0, 0, view.width, view.height}, diameter);
    return {center, diameter, s};
}

std::optional<Rect> visibleOverlaySquare(const CameraOverlayPlacement& placement, Size view) {
    const double d = placement.diameter;
    const Rect square{placement.center.x - d / 2, placement.center.y - d / 2, d, d};
    // The negated test also rejects a NaN diameter.
    if (!(d > 0) || !std::isfinite(square.x) || !std::isfinite(square.y)) return std::nullopt;
    if (!square.intersects(Rect{0, 0, view.width, view.height})) return std::nullopt;
    return square;
}

}  // namespace qm
