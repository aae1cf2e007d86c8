#include "Platform/X11/X11PixelFormat.h"

#include <bit>
#include <cstring>

namespace qm::x11 {

namespace {

// A mask's lowest bit and width; none when its bits are not contiguous.
std::optional<std::pair<int, int>> span(std::uint32_t mask) {
    if (mask == 0) return std::nullopt;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    if ((mask >> shift) != (std::uint32_t(1) << bits) - 1) return std::nullopt;
    return std::pair{shift, bits};
}

}  // namespace

std::optional<X11PixelFormat> X11PixelFormat::of(const xcb_visualtype_t& visual, std::uint8_t depth,
                                                 const xcb_format_t& pixmapFormat) {
    if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR) return std::nullopt;
    if (pixmapFormat.bits_per_pixel != 16 && pixmapFormat.bits_per_pixel != 32) return std::nullopt;
    const auto r = span(visual.red_mask), g = span(visual.green_mask), b = span(visual.blue_mask);
    if (!r || !g || !b || r->second < 4 || g->second < 4 || b->second < 4) return std::nullopt;
    X11PixelFormat f;
    f.depth_ = depth;
    f.bitsPerPixel_ = pixmapFormat.bits_per_pixel;
    f.scanlinePad_ = pixmapFormat.scanline_pad ? pixmapFormat.scanline_pad : 32;
    f.red_ = {r->first, r->second};
    f.green_ = {g->first, g->second};
    f.blue_ = {b->first, b->second};
    f.isBgra_ = f.bitsPerPixel_ == 32 && visual.red_mask == 0xff0000 && visual.green_mask == 0xff00 &&
                visual.blue_mask == 0xff;
    return f;
}

std::size_t X11PixelFormat::bytesPerRow(int width) const {
    const std::size_t bits = std::size_t(width) * std::size_t(bitsPerPixel_);
    const std::size_t pad = std::size_t(scanlinePad_);
    return (bits + pad - 1) / pad * pad / 8;
}

void X11PixelFormat::copy(const std::uint8_t* data, int width, int height, std::shared_ptr<Image>& into) const {
    if (!into || into->width != width || into->height != height) {
        into = std::make_shared<Image>(Image::make(width, height));
    }
    const std::size_t sourceRow = bytesPerRow(width);
    if (isBgra_ && sourceRow == std::size_t(into->bytesPerRow)) {
        std::memcpy(into->pixels.data(), data, sourceRow * std::size_t(height));
        return;
    }
    // The top bits of a wider channel, the bits of a narrower one repeated below them, so full
    // scale stays full scale.
    const auto expand = [](std::uint32_t pixel, Channel c) -> std::uint8_t {
        std::uint32_t v = (pixel >> c.shift) & ((std::uint32_t(1) << c.bits) - 1);
        if (c.bits >= 8) return std::uint8_t(v >> (c.bits - 8));
        v <<= 8 - c.bits;
        return std::uint8_t(v | (v >> c.bits));
    };
    const bool keepsAlpha = isBgra_ && depth_ == 32;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = data + std::size_t(y) * sourceRow;
        std::uint8_t* out = into->pixels.data() + std::size_t(y) * std::size_t(into->bytesPerRow);
        for (int x = 0; x < width; ++x, out += 4) {
            std::uint32_t pixel;
            if (bitsPerPixel_ == 16) {
                std::uint16_t p16;
                std::memcpy(&p16, in + std::size_t(x) * 2, 2);
                pixel = p16;
            } else {
                std::memcpy(&pixel, in + std::size_t(x) * 4, 4);
            }
            out[0] = expand(pixel, blue_);
            out[1] = expand(pixel, green_);
            out[2] = expand(pixel, red_);
            out[3] = keepsAlpha ? std::uint8_t(pixel >> 24) : 0xff;
        }
    }
}

X11PixelFormats::X11PixelFormats(const xcb_setup_t& setup, const xcb_screen_t& screen) {
    // Pixels are taken in this machine's byte order, the least significant byte first.
    if (setup.image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return;
    const xcb_format_t* pixmapFormats = xcb_setup_pixmap_formats(&setup);
    const int formatCount = xcb_setup_pixmap_formats_length(&setup);
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
        const xcb_format_t* format = nullptr;
        for (int i = 0; i < formatCount; ++i)
            if (pixmapFormats[i].depth == d.data->depth) format = &pixmapFormats[i];
        if (!format) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (auto f = X11PixelFormat::of(*v.data, d.data->depth, *format)) formats_.emplace(v.data->visual_id, *f);
        }
    }
}

const X11PixelFormat* X11PixelFormats::of(xcb_visualid_t visual) const {
    const auto it = formats_.find(visual);
    return it == formats_.end() ? nullptr : &it->second;
}

}  // namespace qm::x11
