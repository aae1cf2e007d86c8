/*
 * Flattens a stack of positioned images into one 32-bit picture with pixman, either whole or only
 * inside changed rectangles. The public functions at the bottom prepare or check an image and hand
 * it to render, which asks makeMapping how capture-space points land on pixels. It then walks the
 * sources from the top down to learn which part of each stays visible, fills what no opaque source
 * hides, and draws from the bottom up. That order matters, because blending reads the pixels
 * already below. No state outlives a call: regions and pixman handles are locals, and the pixels
 * stay owned by the Image objects.
 */
#include "Platform/Compositor.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

namespace qm {

namespace {

// Drops the one reference a new pixman image starts with. Images made over caller-supplied bits do
// not free those bits, so the pixel buffer must outlive the handle and is released by its own
// Image.
struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const {
        if (image) pixman_image_unref(image);
    }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// Half-open: right and bottom are the first pixels outside, so touching boxes share no pixel.
// Boxes may come out inverted after clipping, and isEmpty counts those as empty too.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool isEmpty() const { return right <= left || bottom <= top; }
};

// Where the source rectangle lands in the destination, in destination pixels.
struct Mapping {
    Rect sourceRect;
    double scaleX = 1, scaleY = 1;
    double offsetX = 0, offsetY = 0;
    // The pixels the source rectangle fills, inside the bars; source drawing and partial redraws
    // are clipped to it.
    PixelBox content;

    Rect toDestination(const Rect& frame) const {
        return Rect{offsetX + (frame.x - sourceRect.x) * scaleX, offsetY + (frame.y - sourceRect.y) * scaleY,
                    frame.width * scaleX, frame.height * scaleY};
    }
};

// Width and height of the source rectangle are divisors here, so both must be positive. For
// example, 1600x900 points into 800x600 pixels give scales 0.5 and 0.667; keeping the aspect takes
// 0.5 for both, offsetY becomes (600 - 450) / 2 = 75, and content spans 0,75 to 800,525, leaving a
// bar of 75 rows above and below.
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
    // Boxes cut to content are later filled without a further bounds check, so content itself must
    // lie within the image.
    m.content.left = std::clamp(m.content.left, 0, width);
    m.content.top = std::clamp(m.content.top, 0, height);
    m.content.right = std::clamp(m.content.right, 0, width);
    m.content.bottom = std::clamp(m.content.bottom, 0, height);
    return m;
}

bool isUsable(const Image& image) {
    // The stride must be a multiple of 4 because pixman_fill counts it in 32-bit words. The size
    // product is taken in size_t so that a large picture cannot overflow int. Borrowed pixels
    // carry no length to compare, so their extent rests on whoever lent them.
    return image.width > 0 && image.height > 0 && image.bytesPerRow >= image.width * 4 && image.bytesPerRow % 4 == 0 &&
           (image.borrowedPixels || image.pixels.size() >= std::size_t(image.bytesPerRow) * std::size_t(image.height));
}

// A picture drawn into holds its own pixels.
bool isWritable(const Image& image) { return !image.borrowedPixels && isUsable(image); }

// The destination pixels a source covers: edges snap to the nearest pixel and the image pads out
// to them, so a scaled window keeps solid edges instead of fading into whatever lies below. Empty
// for a source that draws nothing.
PixelBox drawnBox(const Mapping& mapping, const CompositeSource& source) {
    if (!source.image || !isUsable(*source.image) || source.frame.isEmpty()) return PixelBox{};
    const Rect target = mapping.toDestination(source.frame.standardized());
    // Written as a negated comparison so that a NaN size is rejected as well.
    if (!(target.width > 0) || !(target.height > 0)) return PixelBox{};
    // Both edges are rounded, rather than one edge and the width, so neighbours sharing an edge
    // meet without gap or overlap. A frame from 10.4 to 30.6 covers pixels 10 up to 31.
    PixelBox box{int(std::lround(target.x)), int(std::lround(target.y)), int(std::lround(target.x + target.width)),
                 int(std::lround(target.y + target.height))};
    box.left = std::max(box.left, mapping.content.left);
    box.top = std::max(box.top, mapping.content.top);
    box.right = std::min(box.right, mapping.content.right);
    box.bottom = std::min(box.bottom, mapping.content.bottom);
    return box;
}

void drawSource(pixman_image_t* destination, const Mapping& mapping, const CompositeSource& source) {
    const PixelBox box = drawnBox(mapping, source);
    if (box.isEmpty()) return;
    const Image& image = *source.image;
    const Rect target = mapping.toDestination(source.frame.standardized());

    // pixman never writes to a source image; the cast only satisfies its signature.
    auto* bits = reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(image.data()));
    // An opaque source lets pixman turn OVER into a straight copy.
    PixmanImage sourceImage(pixman_image_create_bits(source.isOpaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, image.width,
                                                     image.height, bits, image.bytesPerRow));
    if (!sourceImage) return;

    // Maps destination pixels to source pixels.
    const double sx = image.width / target.width;
    // With an image 200 wide drawn at target.x 50 and width 100, sx is 2 and the translation is
    // -100: destination 50 reads source 0, and destination 100 reads source 100.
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
    // Clipping may have cut the left or top edge, so the copy starts that far into the image: a
    // target.x of -30 with box.left 0 gives srcX 30.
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
    // Snapped edges and bilinear filtering can sample slightly outside the image. Padding repeats
    // the border pixels there; without it those samples would be transparent and the edges would
    // fade.
    pixman_image_set_repeat(sourceImage.get(), PIXMAN_REPEAT_PAD);

    // The source origin equals the destination origin because the transform already takes
    // destination coordinates.
    pixman_image_composite32(PIXMAN_OP_OVER, sourceImage.get(), nullptr, destination, box.left, box.top, 0, 0,
                             box.left, box.top, box.right - box.left, box.bottom - box.top);
}


// Owns a pixman region, which may hold heap memory for its rectangles. Copying is deleted because
// two copies of the struct would free the same memory.
class PixmanRegion {
public:
    PixmanRegion() { pixman_region32_init(&region_); }
    ~PixmanRegion() { pixman_region32_fini(&region_); }
    PixmanRegion(const PixmanRegion&) = delete;
    PixmanRegion& operator=(const PixmanRegion&) = delete;
    pixman_region32_t* get() { return &region_; }
    void add(const PixelBox& b) {
        if (!b.isEmpty()) pixman_region32_union_rect(&region_, &region_, b.left, b.top, unsigned(b.right - b.left),
                                                     unsigned(b.bottom - b.top));
    }

private:
    pixman_region32_t region_;
};

// Boxes that do not meet give an inverted result, which PixmanRegion::add ignores.
PixelBox clamped(PixelBox b, const PixelBox& limit) {
    return PixelBox{std::max(b.left, limit.left), std::max(b.top, limit.top), std::min(b.right, limit.right),
                    std::min(b.bottom, limit.bottom)};
}

// The destination pixels a change within the capture-space rectangle can reach, rounded outwards.
// Each source is scaled on its own and padded to its snapped edges, so nothing bleeds further.
PixelBox reach(const Mapping& mapping, const Rect& changed) {
    const Rect r = mapping.toDestination(changed.standardized());
    // Converting a double beyond the int range is undefined, so huge coordinates are limited
    // first. The limit lies far outside a picture, and the caller clips the box afterwards.
    const auto bound = [](double v) { return std::clamp(v, -1e9, 1e9); };
    return PixelBox{int(std::floor(bound(r.x))), int(std::floor(bound(r.y))), int(std::ceil(bound(r.x + r.width))),
                    int(std::ceil(bound(r.y + r.height)))};
}

// Overwrites pixels without blending or clipping, so the box must already lie inside a writable
// image.
void fillBox(Image& image, const PixelBox& b, std::uint32_t argb) {
    if (b.isEmpty()) return;
    pixman_fill(reinterpret_cast<std::uint32_t*>(image.pixels.data()), image.bytesPerRow / 4, 32, b.left, b.top,
                b.right - b.left, b.bottom - b.top, argb);
}

void fillRegion(Image& image, PixmanRegion& region, std::uint32_t argb) {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(region.get(), &count);
    for (int i = 0; i < count; ++i) fillBox(image, PixelBox{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2}, argb);
}

// Draws only what can be seen: each source where no opaque source above it covers, the background
// where none covers at all. A pixel under an opaque source would be written over anyway, so the
// picture is the same, made with less work. A zeroed image (a fresh one) needs no transparent fill.
void render(Image& image, const std::vector<CompositeSource>& backToFront, Rect sourceRect, Color background,
            bool preserveAspect, const CompositeSource* cursor, const std::vector<Rect>* onlyWithin,
            bool isZeroed) {
    if (!isWritable(image)) return;
    const std::uint32_t backgroundPixel = premultipliedPixel(background);
    // A partial redraw must erase old content even when the background is transparent; only a
    // whole picture on zeroed memory can skip that.
    const bool needsFill = onlyWithin || !isZeroed || backgroundPixel != 0;
    sourceRect = sourceRect.standardized();
    if (sourceRect.isEmpty()) {
        if (!onlyWithin && needsFill) fillBox(image, PixelBox{0, 0, image.width, image.height}, backgroundPixel);
        return;
    }
    const Mapping mapping = makeMapping(sourceRect, image.width, image.height, preserveAspect);
    // What is redrawn, and where the background goes (the bars outside the content included).
    PixmanRegion region, backdrop;
    if (onlyWithin) {
        for (const Rect& changed : *onlyWithin) {
            // Nothing is ever drawn in the bars, so a partial redraw leaves them alone. An empty
            // list gives an empty region and changes nothing.
            if (!changed.isEmpty()) region.add(clamped(reach(mapping, changed), mapping.content));
        }
        pixman_region32_copy(backdrop.get(), region.get());
    } else {
        region.add(mapping.content);
        backdrop.add(PixelBox{0, 0, image.width, image.height});
    }

    // Top to bottom: what each source shows of the region, and what the opaque ones cover.
    std::deque<PixmanRegion> visible;
    PixmanRegion covered;
    for (auto it = backToFront.rbegin(); it != backToFront.rend(); ++it) {
        // Walking downwards while adding at the front keeps visible[i] in step with
        // backToFront[i]. A deque can do this without moving its elements, which PixmanRegion does
        // not allow. The entry is added before the empty check so that skipped sources keep their
        // place.
        PixmanRegion& shown = visible.emplace_front();
        const PixelBox box = drawnBox(mapping, *it);
        if (box.isEmpty()) continue;
        shown.add(box);
        pixman_region32_intersect(shown.get(), shown.get(), region.get());
        // With an opaque source over 0 to 60 above one over 40 to 100, the lower one keeps 60 to
        // 100. Translucent sources never enter covered, so what lies below them is still drawn.
        pixman_region32_subtract(shown.get(), shown.get(), covered.get());
        if (it->isOpaque && pixman_region32_not_empty(shown.get())) covered.add(box);
    }
    pixman_region32_subtract(backdrop.get(), backdrop.get(), covered.get());
    if (needsFill) fillRegion(image, backdrop, backgroundPixel);
    if (!pixman_region32_not_empty(region.get())) return;

    PixmanImage destination(pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height,
                                                     reinterpret_cast<std::uint32_t*>(image.pixels.data()),
                                                     image.bytesPerRow));
    if (!destination) return;
    for (std::size_t i = 0; i < backToFront.size(); ++i) {
        if (!pixman_region32_not_empty(visible[i].get())) continue;
        pixman_image_set_clip_region32(destination.get(), visible[i].get());
        drawSource(destination.get(), mapping, backToFront[i]);
    }
    // The cursor is left out of the covering step, so the sources beneath it are present for its
    // blend. When it moves, the changed rectangles must include both its old and new place, or the
    // old one stays in a reused image.
    if (cursor) {
        pixman_image_set_clip_region32(destination.get(), region.get());
        drawSource(destination.get(), mapping, *cursor);
    }
}

}  // namespace

std::uint32_t premultipliedPixel(Color color) {
    const auto unit = [](double v) { return std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0); };
    const double alpha = unit(color.alpha);
    const auto channel = [&](double v) { return std::uint32_t(std::lround(unit(v) * alpha * 255)); };
    return (std::uint32_t(std::lround(alpha * 255)) << 24) | (channel(color.red) << 16) |
           (channel(color.green) << 8) | channel(color.blue);
}

// Negative sizes become 0, and the result is then an image without pixels rather than null.
SharedImage solidImage(int width, int height, Color color) {
    Image image = Image::make(std::max(width, 0), std::max(height, 0));
    const std::uint32_t pixel = premultipliedPixel(color);
    if (pixel != 0 && isWritable(image)) fillBox(image, PixelBox{0, 0, image.width, image.height}, pixel);
    return std::make_shared<const Image>(std::move(image));
}

void compositeInto(Image& image, const std::vector<CompositeSource>& backToFront, Rect sourceRect, Color background,
                   bool preserveAspect, const CompositeSource* cursor, const std::vector<Rect>* onlyWithin) {
    // The image may hold an earlier frame, so it must not be taken as zeroed.
    render(image, backToFront, sourceRect, background, preserveAspect, cursor, onlyWithin, false);
}

std::vector<PixelRect> destinationAreas(const std::vector<Rect>& areas, Rect sourceRect, int width, int height,
                                        bool preserveAspect) {
    std::vector<PixelRect> result;
    if (width <= 0 || height <= 0 || sourceRect.isEmpty()) return result;
    const Mapping mapping = makeMapping(sourceRect, width, height, preserveAspect);
    for (const Rect& area : areas) {
        if (area.isEmpty()) continue;
        const Rect target = mapping.toDestination(area.standardized());
        // Rounds outwards, then widens: an area landing on 10.4 to 30.6 becomes 9 up to 32, a
        // width of 23. Results are clipped to the picture but not merged, so they can overlap.
        const int left = std::max(0, int(std::floor(target.x)) - 1);
        const int top = std::max(0, int(std::floor(target.y)) - 1);
        const int right = std::min(width, int(std::ceil(target.x + target.width)) + 1);
        const int bottom = std::min(height, int(std::ceil(target.y + target.height)) + 1);
        if (right > left && bottom > top) result.push_back(PixelRect{left, top, right - left, bottom - top});
    }
    return result;
}

Image composite(const std::vector<CompositeSource>& backToFront, Rect sourceRect, int width, int height,
                Color background, bool preserveAspect, const CompositeSource* cursor) {
    if (width <= 0 || height <= 0) return Image{};
    Image result = Image::make(width, height);
    // Passing true relies on Image::make returning zeroed pixels; otherwise a transparent
    // background would show stale memory.
    render(result, backToFront, sourceRect, background, preserveAspect, cursor, nullptr, true);
    return result;
}

}  // namespace qm
