#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include "Platform/Image.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11ShmSegment.h"
#include "Platform/X11/X11WindowTree.h"
#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

struct DestroyDamage {
    void operator()(xcb_connection_t* c, std::uint32_t id) const { xcb_damage_destroy(c, id); }
};
using XcbDamage = XcbResource<DestroyDamage>;
struct DestroyRegion {
    void operator()(xcb_connection_t* c, std::uint32_t id) const { xcb_xfixes_destroy_region(c, id); }
};
using XcbRegion = XcbResource<DestroyRegion>;

// A window's picture, read from its off-screen pixmap: the part of the window that lies in `area`.
struct WindowPicture {
    SharedImage image;
    Rect frame;  // capture space, where the image goes
    bool isOpaque = true;  // no alpha channel: every pixel covers what lies below
    std::uint64_t version = 0;  // new with every reading, unique among all windows
};

// The pictures of the top-level windows, kept between frames and read again only when the
// window's Damage says it changed (then only where it did) or it moved or resized. Capture thread only. Needs the windows
// redirected (Composite) so each keeps its own pixmap even where others cover it.
class X11WindowContents {
public:
    // A shared segment larger than every batch of this many readings needed is given back.
    static constexpr int kReadsPerShrink = 120;

    explicit X11WindowContents(const X11Connection& connection);
    ~X11WindowContents();
    X11WindowContents(const X11WindowContents&) = delete;
    X11WindowContents& operator=(const X11WindowContents&) = delete;

    // Follows the current windows: watches new viewable ones, forgets those that are gone.
    void track(const std::vector<X11TopLevel>& windows);
    // The window's contents changed; true when the window is tracked.
    bool noteDamage(xcb_window_t frame);
    // The window was mapped, unmapped or resized: its pixmap must be named again.
    void noteReshaped(xcb_window_t frame);
    void forget(xcb_window_t frame);

    // The pictures of the windows, each clipped to `area`, in the order given, their hidden
    // parts cleared to transparent; a window that cannot be read (vanished, a visual whose pixels
    // cannot be read) gives a picture without image. A window read again is read into the image
    // it had, and one that changes at every call is handed out as the server wrote it into the
    // shared segment, so a picture stays valid only until the next call.
    std::vector<WindowPicture> pictures(const std::vector<X11TopLevel>& windows, const Rect& area);
    // The size of the shared segment the pictures are read through; none before the first reading.
    std::size_t segmentBytes() const;
    // How many bytes of pixels the last call had the server write.
    std::size_t lastBytesRead() const { return lastBytesRead_; }

private:
    struct Entry {
        XcbDamage damage;
        XcbPixmap pixmap;
        Rect pixmapSize;  // width and height the pixmap was named at
        Rect readRect;    // window-local part the image holds
        std::vector<Rect> hiddenParts;  // cleared in the image
        std::shared_ptr<Image> image;
        std::uint64_t version = 0;
        std::uint64_t lastReadCall = 0;
        bool isStale = true;
        bool isDamaged = false;  // drawn into since the last reading
        // The image lies in the segment, which the next reading writes over: read again when needed.
        bool isBorrowed = false;
    };
    bool ensureSegment(std::size_t size);

    const X11Connection& connection_;
    // Takes a window's damage to learn where it changed; none without XFixes.
    XcbRegion damaged_;
    std::unordered_map<xcb_window_t, Entry> entries_;
    // Shared with the pictures that lie in it, so a picture handed out never outlives its pixels.
    std::shared_ptr<X11ShmSegment> segment_;
    // The largest segment a batch needed since the last shrink: many windows read at once grow the
    // segment, and its pages stay resident until it goes.
    std::size_t largestRecentNeed_ = 0;
    int readsSinceShrink_ = 0;
    std::uint64_t lastVersion_ = 0;
    std::uint64_t calls_ = 0;
    std::size_t lastBytesRead_ = 0;
};

}  // namespace qm::x11
