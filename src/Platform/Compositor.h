#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Color.h"
#include "Platform/Geometry.h"
#include "Platform/Image.h"

namespace qm {

// One picture to draw: the image is scaled to fill `frame`, given in capture-space points.
struct CompositeSource {
    SharedImage image;
    Rect frame;
    // The image has no alpha channel (a window of depth 24): its alpha bytes are ignored and every
    // pixel covers what lies below, so it is drawn as a plain copy, faster.
    bool isOpaque = false;
};

// Draws the sources, back to front, over `background` into a width x height BGRA image that shows
// `sourceRect` (capture-space points). With preserveAspect the source rectangle is scaled to fit
// and centred, the bars left in the background colour; otherwise it is stretched. Nothing outside
// `sourceRect` reaches the picture. The cursor, when given, is drawn last with the same mapping
// (its frame already placed by its hotspot). A transparent background leaves alpha 0 where no
// source is. Pure and thread-safe: the real capture thread and the fake stream both use it.
Image composite(const std::vector<CompositeSource>& backToFront, Rect sourceRect, int width, int height,
                Color background, bool preserveAspect, const CompositeSource* cursor = nullptr);

// The same picture drawn into an image of the frame's size (reused between frames), redrawn only
// where `onlyWithin` (capture-space rectangles) says it may have changed, or everywhere when that
// is null. Every pixel it redraws comes out as composite() would make it; the others are left as
// they were, so the caller vouches that they are still right.
void compositeInto(Image& image, const std::vector<CompositeSource>& backToFront, Rect sourceRect, Color background,
                   bool preserveAspect, const CompositeSource* cursor = nullptr,
                   const std::vector<Rect>* onlyWithin = nullptr);

// The pixels of a width x height picture of `sourceRect` (mapped as composite() maps it) that the
// capture-space rectangles touch, one pixel wider on every side for the filter, clipped to the picture.
std::vector<PixelRect> destinationAreas(const std::vector<Rect>& areas, Rect sourceRect, int width, int height,
                                        bool preserveAspect);

// A colour as a premultiplied 0xAARRGGBB pixel, the form Image stores.
std::uint32_t premultipliedPixel(Color color);

// An image of one colour.
SharedImage solidImage(int width, int height, Color color);

}  // namespace qm
