#pragma once

// Scaling of BGRA frames into QImages of the size they are shown at, with pixman's bilinear filter:
// on the measured machine it scales a 1080p frame to 720p in about a third of the time of
// QImage::scaled, and unlike drawImage it can run away from the main thread.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <vector>

#include "Platform/Image.h"

namespace qm {

// The part source of the image, stretched onto a new image of the given size, mirrored left to right
// when asked. Null for an empty size or source.
QImage scaleFrame(const Image& image, const QRectF& source, QSize size, bool mirrored = false);

// The whole image scaled onto target, as scaleFrame would make it, drawn only inside `areas` (target
// pixels) when given. False when it could not draw.
bool scaleFrameInto(const Image& image, QImage& target, const std::vector<QRect>* areas = nullptr);

// What shows through a frame's transparent pixels: the canvas colour and, over it, the canvas image as
// the view shows it (device pixels, covering the whole view), shifted so that `offset`, the frame's
// top-left corner within the view, lands on the target's origin.
struct FrameBackdrop {
    QColor color = Qt::black;
    QImage image;
    QPoint offset;
    bool operator==(const FrameBackdrop& other) const {
        return color == other.color && image.cacheKey() == other.image.cacheKey() && offset == other.offset;
    }
};

// scaleFrameInto, over the backdrop: target ends up opaque wherever it is drawn.
bool composeFrameInto(const Image& image, QImage& target, const FrameBackdrop& backdrop,
                      const std::vector<QRect>* areas = nullptr);

// The image scaled to cover the whole size with its aspect ratio kept, its overflow cut off evenly on
// both sides.
QImage scaleToFill(const Image& image, QSize size, bool mirrored = false);

// A read-only QImage over the frame's own memory; the frame is kept alive until the QImage and
// every copy of it are gone.
QImage wrapFrame(const SharedImage& frame, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

}  // namespace qm
