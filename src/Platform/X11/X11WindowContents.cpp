#include "Platform/X11/X11WindowContents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include <xcb/composite.h>

namespace qm::x11 {

namespace {

constexpr std::size_t kMaxSegmentBytes = std::size_t(64) << 20;
constexpr std::size_t kMinSegmentBytes = std::size_t(2) << 20;
constexpr std::size_t kMaxPartsRead = 16;

// Window-local pixels of the window that lie in the area; empty when none do.
Rect localReadRect(const X11TopLevel& window, const Rect& area) {
    const Rect visible = window.frameRect.intersection(area);
    if (visible.isEmpty()) return Rect{};
    // Rounds outwards so that partly covered pixels are included. A window at x = -100 and 800
    // wide, in an area from 0 to 1920, gives left 100 and width 700.
    const double left = std::floor(visible.x - window.frameRect.x);
    const double top = std::floor(visible.y - window.frameRect.y);
    const double right = std::ceil(visible.maxX() - window.frameRect.x);
    const double bottom = std::ceil(visible.maxY() - window.frameRect.y);
    return Rect{left, top, right - left, bottom - top};
}

std::size_t byteCount(const Rect& r) { return std::size_t(r.width) * std::size_t(r.height) * 4; }

// Clears the hidden parts (window-local) of an image that holds `readRect`. A 24-bit window's
// alpha bytes mean nothing, so they are made opaque first: the picture then needs blending.
void clearHiddenParts(Image& image, const Rect& readRect, const std::vector<Rect>& parts, bool hasAlpha) {
    if (!hasAlpha) {
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0xff;
    }
    for (const Rect& part : parts) {
        const Rect r = part.intersection(readRect);
        if (r.isEmpty()) continue;
        const int x0 = std::max(0, int(std::floor(r.x - readRect.x)));
        const int y0 = std::max(0, int(std::floor(r.y - readRect.y)));
        const int x1 = std::min(image.width, int(std::ceil(r.maxX() - readRect.x)));
        const int y1 = std::min(image.height, int(std::ceil(r.maxY() - readRect.y)));
        // A negative width would turn into a huge size_t in fill_n; the row loop needs no such
        // check, as it simply does not run.
        if (x1 <= x0) continue;
        for (int y = y0; y < y1; ++y) {
            std::fill_n(image.pixels.begin() + std::ptrdiff_t(y) * image.bytesPerRow + std::ptrdiff_t(x0) * 4,
                        std::size_t(x1 - x0) * 4, std::uint8_t(0));
        }
    }
}

}  // namespace

X11WindowContents::X11WindowContents(const X11Connection& connection) : connection_(connection) {
    if (!connection.extensions().xfixes) return;
    xcb_connection_t* c = connection.get();
    const xcb_xfixes_region_t region = connection.generateId();
    xcb_xfixes_create_region(c, region, 0, nullptr);
    damaged_ = XcbRegion(c, region);
}

X11WindowContents::~X11WindowContents() = default;

void X11WindowContents::track(const std::vector<X11TopLevel>& windows) {
    xcb_connection_t* c = connection_.get();
    std::unordered_set<xcb_window_t> present;
    for (const auto& w : windows) {
        if (!w.isViewable || w.isInputOnly) continue;
        present.insert(w.frame);
        auto [it, isNew] = entries_.try_emplace(w.frame);
        if (isNew) {
            const xcb_damage_damage_t damage = connection_.generateId();
            // NON_EMPTY reports once when damage starts to collect, then stays quiet until
            // pictures() subtracts it.
            xcb_damage_create(c, damage, w.frame, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            it->second.damage = XcbDamage(c, damage);
        }
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Windows that are merely unmapped are dropped too; erasing the entry destroys its Damage,
        // and when shown again they start with a new, stale entry.
        it = present.count(it->first) ? std::next(it) : entries_.erase(it);
    }
}

bool X11WindowContents::noteDamage(xcb_window_t frame) {
    const auto it = entries_.find(frame);
    if (it == entries_.end()) return false;
    it->second.isStale = it->second.isDamaged = true;
    return true;
}

void X11WindowContents::noteReshaped(xcb_window_t frame) {
    const auto it = entries_.find(frame);
    if (it == entries_.end()) return;
    // The server gives a mapped or resized window a new pixmap, and the old name would keep
    // showing the old pixels.
    it->second.pixmap.reset();
    it->second.isStale = true;
}

void X11WindowContents::forget(xcb_window_t frame) {
    const auto it = entries_.find(frame);
    if (it == entries_.end()) return;
    // The server already freed the damage with its window.
    it->second.damage.release();
    entries_.erase(it);
}

bool X11WindowContents::ensureSegment(std::size_t size) {
    if (segment_ && segment_->size() >= size) return true;
    segment_.reset();
    segment_ = X11ShmSegment::create(connection_, std::max(size, kMinSegmentBytes));
    return segment_ != nullptr;
}

std::size_t X11WindowContents::segmentBytes() const { return segment_ ? segment_->size() : 0; }

std::vector<WindowPicture> X11WindowContents::pictures(const std::vector<X11TopLevel>& windows, const Rect& area) {
    xcb_connection_t* c = connection_.get();
    if (++readsSinceShrink_ >= kReadsPerShrink) {
        if (segment_ && segment_->size() > std::max(largestRecentNeed_, kMinSegmentBytes)) segment_.reset();
        readsSinceShrink_ = 0;
        largestRecentNeed_ = 0;
    }
    ++calls_;
    lastBytesRead_ = 0;
    std::vector<WindowPicture> result(windows.size());
    struct Read {
        std::size_t index;
        Entry* entry;
        Rect rect;
        std::size_t offset;
        xcb_shm_get_image_cookie_t cookie;
        std::optional<Rect> part;  // of `rect`, in the window's picture: only that is read
    };
    std::vector<Read> reads;
    struct Damaged {
        std::size_t index;
        Entry* entry;
        Rect rect;
        xcb_xfixes_fetch_region_cookie_t cookie;
    };
    std::vector<Damaged> damaged;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const X11TopLevel& w = windows[i];
        const Rect rect = localReadRect(w, area);
        result[i].frame = rect.offsetBy(w.frameRect.x, w.frameRect.y);
        result[i].isOpaque = w.depth != 32 && w.hiddenParts.empty();
        const auto it = entries_.find(w.frame);
        if (it == entries_.end() || rect.isEmpty() || !connection_.pixelFormat(w.visual)) continue;
        Entry& e = it->second;
        if (e.pixmapSize.width != w.frameRect.width || e.pixmapSize.height != w.frameRect.height) e.pixmap.reset();
        if (e.hiddenParts != w.hiddenParts || e.isBorrowed) e.isStale = true;
        if (!e.isStale && e.readRect == rect && e.image) {
            result[i].image = e.image;
            result[i].version = e.version;
            continue;
        }
        // A picture kept as it was read, where only drawing made it stale: only what was drawn is read.
        const bool readsParts = damaged_ && e.pixmap && e.image && !e.isBorrowed && e.readRect == rect &&
                                w.hiddenParts.empty() && e.hiddenParts.empty() &&
                                connection_.pixelFormat(w.visual)->readsAsIs(int(rect.width));
        if (readsParts) {
            // One region serves all: the server answers each fetch before the next subtract.
            xcb_damage_subtract(c, e.damage.get(), XCB_NONE, damaged_.get());
            damaged.push_back(Damaged{i, &e, rect, xcb_xfixes_fetch_region(c, damaged_.get())});
            continue;
        }
        if (!e.pixmap) {
            const xcb_pixmap_t pixmap = connection_.generateId();
            xcb_composite_name_window_pixmap(c, w.frame, pixmap);
            e.pixmap = XcbPixmap(c, pixmap);
            e.pixmapSize = Rect{0, 0, w.frameRect.width, w.frameRect.height};
        }
        // Cleared before the read, so a change after it raises a new notification.
        xcb_damage_subtract(c, e.damage.get(), XCB_NONE, XCB_NONE);
        e.hiddenParts = w.hiddenParts;
        reads.push_back(Read{i, &e, rect, 0, {}, std::nullopt});
    }

    for (const Damaged& d : damaged) {
        const X11TopLevel& w = windows[d.index];
        auto got = reply<xcb_xfixes_fetch_region_reply_t>(c, xcb_xfixes_fetch_region_reply, d.cookie);
        std::vector<Rect> parts;
        double drawn = 0;
        if (got) {
            const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(got.get());
            for (int k = 0; k < xcb_xfixes_fetch_region_rectangles_length(got.get()); ++k) {
                // Damage is told in the window's own coordinates, inside its border.
                const Rect part = Rect{r[k].x + w.border, r[k].y + w.border, double(r[k].width),
                                       double(r[k].height)}.intersection(d.rect);
                if (part.isEmpty()) continue;
                parts.push_back(part);
                drawn += part.width * part.height;
            }
        }
        if (got && parts.empty()) {
            // Drawn only outside the area: the picture still holds.
            d.entry->isStale = d.entry->isDamaged = false;
            result[d.index].image = d.entry->image;
            result[d.index].version = d.entry->version;
            continue;
        }
        // Many pieces, or most of it, cost less in one reading.
        if (!got || parts.size() > kMaxPartsRead || drawn > d.rect.width * d.rect.height / 2) {
            reads.push_back(Read{d.index, d.entry, d.rect, 0, {}, std::nullopt});
            continue;
        }
        for (const Rect& part : parts) reads.push_back(Read{d.index, d.entry, d.rect, 0, {}, part});
    }

    // Reads in batches that fit one segment, all requests of a batch in flight together.
    std::size_t next = 0;
    while (next < reads.size()) {
        std::size_t largest = 0, total = 0, end = next;
        for (; end < reads.size(); ++end) {
            const std::size_t bytes = byteCount(reads[end].part.value_or(reads[end].rect));
            if (end > next && total + bytes > kMaxSegmentBytes) break;
            largest = std::max(largest, bytes);
            total += bytes;
        }
        const std::size_t need = std::min(std::max(total, largest), std::max(largest, kMaxSegmentBytes));
        largestRecentNeed_ = std::max(largestRecentNeed_, need);
        if (!ensureSegment(need)) return result;
        // A later batch writes over this one's part of the segment.
        const bool isOnlyBatch = next == 0 && end == reads.size();
        std::size_t offset = 0;
        for (std::size_t k = next; k < end; ++k) {
            Read& r = reads[k];
            const Rect& read = r.part ? *r.part : r.rect;
            r.offset = offset;
            offset += byteCount(read);
            lastBytesRead_ += byteCount(read);
            r.cookie = xcb_shm_get_image(c, r.entry->pixmap.get(), std::int16_t(read.x), std::int16_t(read.y),
                                         std::uint16_t(read.width), std::uint16_t(read.height), ~0u,
                                         XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->id(), std::uint32_t(r.offset));
        }
        for (std::size_t k = next; k < end; ++k) {
            Read& r = reads[k];
            auto got = reply<xcb_shm_get_image_reply_t>(c, xcb_shm_get_image_reply, r.cookie);
            if (!got) {
                // Most likely resized or unmapped before we knew: name the pixmap afresh next time.
                r.entry->pixmap.reset();
                r.entry->image = nullptr;
                r.entry->isBorrowed = false;
                result[r.index].image = nullptr;  // another part of it may have been read
                continue;
            }
            Entry& e = *r.entry;
            if (!e.image && r.part) continue;  // another part of it failed
            const X11PixelFormat& format = *connection_.pixelFormat(windows[r.index].visual);
            const int width = int(r.rect.width), height = int(r.rect.height);
            if (r.part) {
                // Into the picture kept, read as it is (only such pictures are read in parts).
                const std::size_t row = std::size_t(r.part->width) * 4;
                const std::uint8_t* from = segment_->data() + r.offset;
                std::uint8_t* to = e.image->pixels.data() + std::size_t(r.part->y - r.rect.y) * std::size_t(e.image->bytesPerRow) +
                                   std::size_t(r.part->x - r.rect.x) * 4;
                for (int y = 0; y < int(r.part->height); ++y, from += row, to += e.image->bytesPerRow)
                    std::memcpy(to, from, row);
                e.isDamaged = false;
                e.lastReadCall = calls_;
                e.isStale = false;
                e.version = ++lastVersion_;
                result[r.index].image = e.image;
                result[r.index].version = e.version;
                continue;
            }
            // Drawn into at this reading and the one before: its picture is not kept for a later
            // frame, so it is used where the server put it rather than copied out first.
            const bool borrows = isOnlyBatch && e.isDamaged && e.lastReadCall != 0 && e.lastReadCall + 1 == calls_ &&
                                 e.hiddenParts.empty() && format.readsAsIs(width);
            if (e.isBorrowed) e.image.reset();  // it lies in the segment
            if (borrows) {
                auto image = std::shared_ptr<Image>(new Image, [segment = segment_](Image* i) { delete i; });
                image->width = width;
                image->height = height;
                image->bytesPerRow = width * 4;
                image->borrowedPixels = segment_->data() + r.offset;
                e.image = std::move(image);
            } else {
                format.copy(segment_->data() + r.offset, width, height, e.image);
                if (!e.hiddenParts.empty()) {
                    clearHiddenParts(*e.image, r.rect, e.hiddenParts, windows[r.index].depth == 32);
                }
            }
            e.isBorrowed = borrows;
            e.isDamaged = false;
            e.lastReadCall = calls_;
            r.entry->readRect = r.rect;
            r.entry->isStale = false;
            r.entry->version = ++lastVersion_;
            result[r.index].image = r.entry->image;
            result[r.index].version = r.entry->version;
        }
        next = end;
    }
    return result;
}

}  // namespace qm::x11
