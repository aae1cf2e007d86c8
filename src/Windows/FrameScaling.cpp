/*
 * Draws frames through pixman, with scaleOnto() doing the work for the scaling functions. They
 * check their input, choose the part of the frame to sample and pass on a target, optional areas
 * and an optional backdrop. With a backdrop each area is built up from colour, canvas image and
 * frame; without one the frame's pixels replace the target's, alpha included. wrapFrame() stands
 * apart: it copies no pixels and ties the frame's lifetime to the QImage.
 */
#include "Windows/FrameScaling.h"

#include <pixman.h>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

// Releases pixman's handle only: the pixels belong to the frame or the QImage, which must outlive
// it.
struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

}  // namespace

namespace {

// Callers make sure that neither the image, the source nor the result is empty, as the sizes are
// divisors below. The result must have 32 bits per pixel.
bool scaleOnto(const Image& image, const QRectF& source, QImage& result, bool mirrored, const std::vector<QRect>* areas,
               const FrameBackdrop* backdrop = nullptr) {
    const QSize size = result.size();
    // pixman only reads a source image; its interface takes the bits without const.
    PixmanImage src(pixman_image_create_bits(
        PIXMAN_a8r8g8b8, image.width, image.height,
        reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(image.data())), image.bytesPerRow));
    // Over a backdrop the result is opaque: as x8r8g8b8 pixman counts its alpha as one.
    PixmanImage dst(pixman_image_create_bits(backdrop ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, size.width(), size.height(),
                                             reinterpret_cast<std::uint32_t*>(result.bits()),
                                             int(result.bytesPerLine())));
    // Nothing is drawn before this point, so on failure the result keeps its pixels.
    if (!src || !dst) return false;
    // The transform maps a destination pixel centre to the source point it samples.
    const double sx = source.width() / size.width();
    const double sy = source.height() / size.height();
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    // For a 1920 wide source on 960 pixels sx is 2, and the first pixel's centre, 0.5, samples at
    // 1. Mirrored, it starts from the right edge and samples at 1920 - 1 = 1919.
    transform.matrix[0][0] = pixman_double_to_fixed(mirrored ? -sx : sx);
    transform.matrix[0][2] = pixman_double_to_fixed(mirrored ? source.right() : source.left());
    transform.matrix[1][1] = pixman_double_to_fixed(sy);
    transform.matrix[1][2] = pixman_double_to_fixed(source.top());
    pixman_image_set_transform(src.get(), &transform);
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Near the border the bilinear filter reaches past the image. Repeating the edge pixels keeps
    // transparency from bleeding into the outermost rows and columns.
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
    PixmanImage canvas;
    pixman_color_t fill{};
    if (backdrop) {
        const QColor c = backdrop->color;
        // Widens 8 bits to pixman's 16 over the full range: 255 * 257 = 65535. The colour's own
        // alpha is ignored, which keeps the bottom layer opaque.
        fill = pixman_color_t{std::uint16_t(c.red() * 257), std::uint16_t(c.green() * 257),
                              std::uint16_t(c.blue() * 257), 0xffff};
        const QImage& picture = backdrop->image;
        // Only these two formats match a pixman layout used here; with a picture in another format
        // just the colour is laid down.
        if (!picture.isNull() && (picture.format() == QImage::Format_ARGB32_Premultiplied ||
                                  picture.format() == QImage::Format_RGB32)) {
            canvas.reset(pixman_image_create_bits(
                picture.format() == QImage::Format_RGB32 ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, picture.width(),
                picture.height(), reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(picture.constBits())),
                int(picture.bytesPerLine())));
        }
    }
    // Source and destination get the same coordinates, because the transform maps from target
    // space. An area therefore gets the pixels that a full draw would put there.
    const auto draw = [&](const QRect& r) {
        if (!backdrop) {
            pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), r.x(), r.y(), 0, 0, r.x(), r.y(),
                                     r.width(), r.height());
            return;
        }
        // Every pixel of the area is laid anew, so an area drawn twice comes out the same.
        const pixman_box32_t box{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        // A pixman box excludes its far edge, hence left + width: left 10 and width 5 end at 15,
        // whereas QRect::right() would give 14.
        pixman_image_fill_boxes(PIXMAN_OP_SRC, dst.get(), &fill, 1, &box);
        // The offset leads from the target into the view: with offset (0, 75), an area at (10, 20)
        // reads the picture from (10, 95). Outside the picture nothing is drawn and the colour
        // stays.
        if (canvas)
            pixman_image_composite32(PIXMAN_OP_OVER, canvas.get(), nullptr, dst.get(), r.x() + backdrop->offset.x(),
                                     r.y() + backdrop->offset.y(), 0, 0, r.x(), r.y(), r.width(), r.height());
        pixman_image_composite32(PIXMAN_OP_OVER, src.get(), nullptr, dst.get(), r.x(), r.y(), 0, 0, r.x(), r.y(),
                                 r.width(), r.height());
    };
    // No list means the whole target, while an empty list draws nothing and still succeeds.
    if (!areas) {
        draw(result.rect());
        return true;
    }
    for (const QRect& area : *areas) {
        // Areas may reach past the target; only the part inside it is drawn.
        const QRect r = area.intersected(result.rect());
        if (!r.isEmpty()) draw(r);
    }
    return true;
}

}  // namespace

QImage scaleFrame(const Image& image, const QRectF& source, QSize size, bool mirrored) {
    if (size.isEmpty() || image.width <= 0 || image.height <= 0 || source.isEmpty()) return {};
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull() || !scaleOnto(image, source, result, mirrored, nullptr)) return {};
    return result;
}

bool scaleFrameInto(const Image& image, QImage& target, const std::vector<QRect>* areas) {
    if (target.isNull() || image.width <= 0 || image.height <= 0) return false;
    return scaleOnto(image, QRectF(0, 0, image.width, image.height), target, false, areas);
}

bool composeFrameInto(const Image& image, QImage& target, const FrameBackdrop& backdrop,
                      const std::vector<QRect>* areas) {
    if (target.isNull() || image.width <= 0 || image.height <= 0) return false;
    return scaleOnto(image, QRectF(0, 0, image.width, image.height), target, false, areas, &backdrop);
}

QImage scaleToFill(const Image& image, QSize size, bool mirrored) {
    if (size.isEmpty() || image.width <= 0 || image.height <= 0) return {};
    const qreal fw = image.width, fh = image.height;
    const qreal scale = std::max(size.width() / fw, size.height() / fh);
    // The part of the frame that fills the size, in frame pixels. For 1920x1080 onto 400x400 the
    // scale is 0.370, so the part is 1080x1080 and starts at x = (1920 - 1080) / 2 = 420.
    const QSizeF part(size.width() / scale, size.height() / scale);
    return scaleFrame(image, QRectF(QPointF((fw - part.width()) / 2, (fh - part.height()) / 2), part), size, mirrored);
}

QImage wrapFrame(const SharedImage& frame, QImage::Format format) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return {};
    // A reference of its own on the heap, deleted by the cleanup function when the last QImage
    // sharing this memory goes, on whichever thread that happens.
    auto* keeper = new SharedImage(frame);
    return QImage(frame->data(), frame->width, frame->height, frame->bytesPerRow, format,
                  [](void* info) { delete static_cast<SharedImage*>(info); }, keeper);
}

}  // namespace qm
