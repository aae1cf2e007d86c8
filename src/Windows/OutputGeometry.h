#pragma once

// Where the canvas and the camera overlay sit in the Output window and in the preview, as pure
// functions of sizes and the overlay settings. Window coordinates: points, y growing downwards.

#include <optional>

#include "Model/CameraOverlayConfiguration.h"
#include "Platform/Geometry.h"

namespace qm {

// The canvas aspect-fit and centred in the view; the whole view while any side is not positive.
Rect canvasRect(Size view, Size canvas);

// sizeScale × max(0.12 × the canvas rectangle's shorter side, 80). A value from a hostile state file
// (negative, non-finite, or larger than the bound) gives 0 or the bound, never something Qt cannot
// take; the bound is the largest side of the view the overlay is drawn in.
double cameraDiameter(double sizeScale, const Rect& canvas, double bound);

// The overlay's centre for its position, margins and diameter; not clamped to the rectangle.
Point cameraOverlayCenter(const CameraOverlayConfiguration& configuration, const Rect& rect, double diameter);

// The overlay as placed: its centre, diameter and the factor its shadow is scaled by.
struct CameraOverlayPlacement {
    Point center;
    double diameter = 0;
    double shadowScale = 1;
    bool operator==(const CameraOverlayPlacement&) const = default;
};

// The Output window's overlay in a view of that size.
CameraOverlayPlacement outputCameraOverlay(Size view, Size canvas, const CameraOverlayConfiguration& configuration);

// The Output window's overlay (for a window of size reference) scaled down to a preview of size view:
// margins by the matching axis, diameter and shadow by the smaller factor, placed in the whole preview.
CameraOverlayPlacement previewCameraOverlay(Size view, Size reference, Size canvas,
                                            const CameraOverlayConfiguration& configuration);

// The overlay's square, or none when nothing of it can be seen in the view (a centre that is not
// finite, or one pushed beyond the view by huge margins, included).
std::optional<Rect> visibleOverlaySquare(const CameraOverlayPlacement& placement, Size view);

}  // namespace qm
