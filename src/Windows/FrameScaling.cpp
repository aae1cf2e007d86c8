/*
 * Resamples frames with pixman and exposes frame memory as a QImage. The scaling functions all end
 * in scaleOnto, which has pixman write straight into the QImage's bits: scaleToFill picks a
 * centred crop and passes it to scaleFrame, which allocates the result, while scaleFrameInto draws
 * the whole image onto a target the caller already has. wrapFrame stands apart: it copies no
 * pixels and ties the frame's lifetime to the QImage instead.
 */
#include "Windows/FrameScaling.h"

#include <pixman.h>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

}  // namespace

namespace {

bool scaleOnto(const Image& image, const QRectF& source, QImage& result, bool mirrored, const std::vector<QRect>* areas) {
    const QSize size = result.size();
    // pixman only reads a source image; its interface takes the bits without const.
    PixmanImage src(pixman_image_create_bits(
        PIXMAN_a8r8g8b8, image.width, image.height,
        reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(image.data())), image.bytesPerRow));
    // bits() detaches a QImage whose pixels are shared, so other holders of the target keep their
    // picture unchanged.
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, size.width(), size.height(),
                                             reinterpret_cast<std::uint32_t*>(result.bits()),
                                             int(result.bytesPerLine())));
    if (!src || !dst) return false;
    // The transform maps a destination pixel centre to the source point it samples.
    const double sx = source.width() / size.width();
    const double sy = source.height() / size.height();
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    // With a 1920 wide source on 1280 pixels sx is 1.5, so destination pixel 0, centre 0.5,
    // samples source x 0.75. Mirrored, the walk starts at the right edge and runs backwards: 1920
    // - 0.75 = 1919.25.
    transform.matrix[0][0] = pixman_double_to_fixed(mirrored ? -sx : sx);
    transform.matrix[0][2] = pixman_double_to_fixed(mirrored ? source.right() : source.left());
    transform.matrix[1][1] = pixman_double_to_fixed(sy);
    transform.matrix[1][2] = pixman_double_to_fixed(source.top());
    pixman_image_set_transform(src.get(), &transform);
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Bilinear samples near the border reach past the image; PAD repeats the edge pixel there,
    // where pixman's default would blend in transparency.
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
    if (!areas) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, size.width(),
                                 size.height());
        return true;
    }
    for (const QRect& area : *areas) {
        const QRect r = area.intersected(result.rect());
        if (r.isEmpty()) continue;
        // The source offset equals the destination offset because pixman applies the transform to
        // it. An area therefore gets the pixels a full draw would put there; with 0, 0 it would
        // show the picture's top left corner.
        pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), r.x(), r.y(), 0, 0, r.x(), r.y(),
                                 r.width(), r.height());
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

QImage scaleToFill(const Image& image, QSize size, bool mirrored) {
    if (size.isEmpty() || image.width <= 0 || image.height <= 0) return {};
    const qreal fw = image.width, fh = image.height;
    // The larger factor makes both sides cover the target. For 1920 x 1080 onto 1000 x 1000 it is
    // 0.926, so part is 1080 x 1080 and starts at x 420.
    const qreal scale = std::max(size.width() / fw, size.height() / fh);
    const QSizeF part(size.width() / scale, size.height() / scale);
    return scaleFrame(image, QRectF(QPointF((fw - part.width()) / 2, (fh - part.height()) / 2), part), size, mirrored);
}

QImage wrapFrame(const SharedImage& frame, QImage::Format format) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return {};
    // This heap copy holds a reference to the frame; Qt runs the cleanup function, which deletes
    // it, when the last QImage sharing the buffer goes.
    auto* keeper = new SharedImage(frame);
    return QImage(frame->data(), frame->width, frame->height, frame->bytesPerRow, format,
                  [](void* info) { delete static_cast<SharedImage*>(info); }, keeper);
}

}  // namespace qm
