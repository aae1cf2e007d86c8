#include "Platform/Compositor.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qm {

namespace {

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const {
        if (image) pixman_image_unref(image);
    }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool isEmpty() const { return right <= left || bottom <= top; }
};

// Where the source rectangle lands in the destination, in destination pixels.
struct Mapping {
    Rect sourceRect;
    double scaleX = 1, scaleY = 1;
    double offsetX = 0, offsetY = 0;
    PixelBox content;

    Rect toDestination(const Rect& frame) const {
        return Rect{offsetX + (frame.x - sourceRect.x) * scaleX, offsetY + (frame.y - sourceRect.y) * scaleY,
                    frame.width * scaleX, frame.height * scaleY};
    }
};

Mapping makeMapping(Rect sourceRect, int width, int height, bool preserveAspect) {
    Mapping m;
    m.sourceRect = sourceRect;
    m.scaleX = width / sourceRect.width;
    m.scaleY = height / sourceRect.height;
    if (preserveAspect) {
        const double scale = std::min(m.scaleX, m.scaleY);
        m.scaleX = m.scaleY = scale;
        m.offsetX = (width - sourceRect.width * scale) / 2;
        m.offsetY = (height - sourceRect.height * scale) / 2;
    }
    m.content = PixelBox{int(std::lround(m.offsetX)), int(std::lround(m.offsetY)),
                         int(std::lround(m.offsetX + sourceRect.width * m.scaleX)),
                         int(std::lround(m.offsetY + sourceRect.height * m.scaleY))};
    m.content.left = std::clamp(m.content.left, 0, width);
    m.content.top = std::clamp(m.content.top, 0, height);
    m.content.right = std::clamp(m.content.right, 0, width);
    m.content.bottom = std::clamp(m.content.bottom, 0, height);
    return m;
}

bool isUsable(const Image& image) {
    return image.width > 0 && image.height > 0 && image.bytesPerRow >= image.width * 4 && image.bytesPerRow % 4 == 0 &&
           image.pixels.size() >= std::size_t(image.bytesPerRow) * std::size_t(image.height);
}

// Expects a freshly made (zeroed) image, so a transparent fill costs nothing.
void fill(Image& image, std::uint32_t argb) {
    if (argb == 0 || image.width <= 0 || image.height <= 0) return;
    pixman_fill(reinterpret_cast<std::uint32_t*>(image.pixels.data()), image.bytesPerRow / 4, 32, 0, 0, image.width,
                image.height, argb);
}

void drawSource(pixman_image_t* destination, const Mapping& mapping, const CompositeSource& source) {
    if (!source.image || !isUsable(*source.image) || source.frame.isEmpty()) return;
    const Image& image = *source.image;
    const Rect target = mapping.toDestination(source.frame.standardized());
    if (!(target.width > 0) || !(target.height > 0)) return;

    // Edges snap to the nearest pixel and the image pads out to them, so a scaled window keeps
    // solid edges instead of fading into whatever lies below.
    PixelBox box{int(std::lround(target.x)), int(std::lround(target.y)), int(std::lround(target.x + target.width)),
                 int(std::lround(target.y + target.height))};
    box.left = std::max(box.left, mapping.content.left);
    box.top = std::max(box.top, mapping.content.top);
    box.right = std::min(box.right, mapping.content.right);
    box.bottom = std::min(box.bottom, mapping.content.bottom);
    if (box.isEmpty()) return;

    // pixman never writes to a source image; the cast only satisfies its signature.
    auto* bits = reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(image.pixels.data()));
    // An opaque source lets pixman turn OVER into a straight copy.
    PixmanImage sourceImage(pixman_image_create_bits(source.isOpaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, image.width,
                                                     image.height, bits, image.bytesPerRow));
    if (!sourceImage) return;

    // Maps destination pixels to source pixels.
    const double sx = image.width / target.width;
    const double sy = image.height / target.height;
    pixman_f_transform ft;
    pixman_f_transform_init_identity(&ft);
    ft.m[0][0] = sx;
    ft.m[0][2] = -target.x * sx;
    ft.m[1][1] = sy;
    ft.m[1][2] = -target.y * sy;
    pixman_transform transform;
    pixman_transform_from_pixman_f_transform(&transform, &ft);
    const bool isPlainCopy =
        sx == 1 && sy == 1 && target.x == std::floor(target.x) && target.y == std::floor(target.y);
    if (isPlainCopy) {
        // Unscaled and on whole pixels: no transform, so pixman keeps to its fast copy paths.
        const int srcX = box.left - int(target.x), srcY = box.top - int(target.y);
        pixman_image_composite32(PIXMAN_OP_OVER, sourceImage.get(), nullptr, destination, srcX, srcY, 0, 0, box.left,
                                 box.top, box.right - box.left, box.bottom - box.top);
        return;
    }
    pixman_image_set_transform(sourceImage.get(), &transform);
    pixman_image_set_filter(sourceImage.get(), isPlainCopy ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                            nullptr, 0);
    pixman_image_set_repeat(sourceImage.get(), PIXMAN_REPEAT_PAD);

    pixman_image_composite32(PIXMAN_OP_OVER, sourceImage.get(), nullptr, destination, box.left, box.top, 0, 0,
                             box.left, box.top, box.right - box.left, box.bottom - box.top);
}

}  // namespace

std::uint32_t premultipliedPixel(Color color) {
    const auto unit = [](double v) { return std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0); };
    const double alpha = unit(color.alpha);
    const auto channel = [&](double v) { return std::uint32_t(std::lround(unit(v) * alpha * 255)); };
    return (std::uint32_t(std::lround(alpha * 255)) << 24) | (channel(color.red) << 16) |
           (channel(color.green) << 8) | channel(color.blue);
}

SharedImage solidImage(int width, int height, Color color) {
    Image image = Image::make(std::max(width, 0), std::max(height, 0));
    fill(image, premultipliedPixel(color));
    return std::make_shared<const Image>(std::move(image));
}

Image composite(const std::vector<CompositeSource>& backToFront, Rect sourceRect, int width, int height,
                Color background, bool preserveAspect, const CompositeSource* cursor) {
    if (width <= 0 || height <= 0) return Image{};
    Image result = Image::make(width, height);
    fill(result, premultipliedPixel(background));
    sourceRect = sourceRect.standardized();
    if (sourceRect.isEmpty()) return result;

    const Mapping mapping = makeMapping(sourceRect, width, height, preserveAspect);
    if (mapping.content.isEmpty()) return result;

    PixmanImage destination(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                                     reinterpret_cast<std::uint32_t*>(result.pixels.data()),
                                                     result.bytesPerRow));
    if (!destination) return result;
    pixman_region32_t clip;
    pixman_region32_init_rect(&clip, mapping.content.left, mapping.content.top,
                              unsigned(mapping.content.right - mapping.content.left),
                              unsigned(mapping.content.bottom - mapping.content.top));
    pixman_image_set_clip_region32(destination.get(), &clip);
    pixman_region32_fini(&clip);

    for (const CompositeSource& source : backToFront) drawSource(destination.get(), mapping, source);
    if (cursor) drawSource(destination.get(), mapping, *cursor);
    return result;
}

}  // namespace qm
