#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include <xcb/xcb.h>

#include "Platform/Image.h"

namespace qm::x11 {

// How a window's pixels lie in a Z-pixmap image of it: a true-colour visual with 16 or 32 bits a
// pixel (5-6-5, 8-8-8, ARGB, 10-10-10, in either channel order).
class X11PixelFormat {
public:
    // None for a visual this side cannot read: colour maps, 24 bits a pixel, or under 4 bits a channel.
    static std::optional<X11PixelFormat> of(const xcb_visualtype_t& visual, std::uint8_t depth,
                                            const xcb_format_t& pixmapFormat);

    std::size_t bytesPerRow(int width) const;
    // Copies an image of the window read from the server into `into`, made anew only when the
    // size changed, as BGRA. Alpha comes from the pixels for depth 32; other depths come out
    // opaque, except 8-8-8 in 32 bits, copied as it is: its alpha bytes mean nothing and its
    // picture is drawn as opaque, which ignores them.
    void copy(const std::uint8_t* data, int width, int height, std::shared_ptr<Image>& into) const;
    // Whether an image of this width read from the server already is what copy() would make.
    bool readsAsIs(int width) const { return isBgra_ && bytesPerRow(width) == std::size_t(width) * 4; }

private:
    struct Channel {
        int shift = 0;
        int bits = 0;
    };
    std::uint8_t depth_ = 0;
    int bitsPerPixel_ = 32;
    int scanlinePad_ = 32;
    Channel red_, green_, blue_;
    bool isBgra_ = false;  // 8 bits a channel where BGRA bytes have them: copied as they are
};

// The pixel formats of a screen's visuals, by visual id.
class X11PixelFormats {
public:
    X11PixelFormats() = default;
    X11PixelFormats(const xcb_setup_t& setup, const xcb_screen_t& screen);
    // Null for a visual that cannot be read or that the screen does not have.
    const X11PixelFormat* of(xcb_visualid_t visual) const;

private:
    std::unordered_map<xcb_visualid_t, X11PixelFormat> formats_;
};

}  // namespace qm::x11
