#include "Platform/X11/X11UnpaintedWindows.h"

#include <cstring>
#include <unordered_set>

#include "Platform/X11/X11RectCuts.h"
#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

namespace {

// Beyond this many pieces left, drawing is no longer counted: the window then waits for a
// drawing over the whole of it, as the clearing gives.
constexpr std::size_t kMaxPieces = 256;
// How far into a top-level its windows are asked to paint, and how many at most.
constexpr int kWalkDepth = 4;
constexpr std::size_t kMaxWalked = 256;

void drawOver(std::vector<Rect>& areas, const Rect& drawn) { cutOut(areas, drawn, kMaxPieces); }

void sendExpose(xcb_connection_t* c, xcb_window_t window, const Rect& size) {
    // Every event sent is 32 bytes long.
    char bytes[32] = {};
    xcb_expose_event_t event{};
    event.response_type = XCB_EXPOSE;
    event.window = window;
    event.width = std::uint16_t(size.width);
    event.height = std::uint16_t(size.height);
    std::memcpy(bytes, &event, sizeof event);
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_EXPOSURE, bytes);
}

}  // namespace

void X11UnpaintedWindows::noteCreated(const xcb_create_notify_event_t& event) {
    const Followed size{Rect{0, 0, double(event.width), double(event.height)}, double(event.border_width)};
    followed_.insert_or_assign(event.window, size);
    startWatch(event.window, size.size, false);
}

void X11UnpaintedWindows::noteUnmapped(xcb_window_t frame) {
    const auto f = followed_.find(frame);
    if (f == followed_.end()) return;  // a map makes it new at the tracking
    const auto it = watches_.find(frame);
    if (it == watches_.end()) {
        startWatch(frame, f->second.size, false);
        return;
    }
    it->second.isMapped = false;
    it->second.clearAt.reset();
}

void X11UnpaintedWindows::noteMapped(const xcb_map_notify_event_t& event, Clock::time_point now) {
    const auto it = watches_.find(event.window);
    const auto f = followed_.find(event.window);
    if (it == watches_.end() || f == followed_.end()) {
        watchAfresh(event.window);
        return;
    }
    // Whatever was reported before this was drawn before the map.
    Watch& w = it->second;
    w.isMapped = true;
    w.left.assign(1, f->second.size);
    // The map exposes it: a client paints, the server paints a background; had the server not
    // made the damage yet, the window is asked again. Cleared only if that is not enough.
    w.needsAsk = std::int16_t(std::uint16_t(event.sequence - w.createdBy)) < 0;
    if (w.needsAsk) {
        w.copying.clear();
    } else {
        w.copying = w.left;
        w.ignoresCreation = false;
    }
    w.clearAt = now + kClearAfter;
}

void X11UnpaintedWindows::noteConfigured(const xcb_configure_notify_event_t& event) {
    const auto f = followed_.find(event.window);
    if (f == followed_.end()) return;
    const Followed size{Rect{0, 0, double(event.width), double(event.height)}, double(event.border_width)};
    if (f->second == size) return;
    const auto it = watches_.find(event.window);
    if (it == watches_.end() || it->second.isMapped) {
        watchAfresh(event.window);
        return;
    }
    // Unmapped, it has no pixmap yet: the map makes one of this size.
    f->second = size;
    it->second.left.assign(1, size.size);
}

void X11UnpaintedWindows::watchAfresh(xcb_window_t frame) {
    followed_.erase(frame);
    watches_.erase(frame);
}

void X11UnpaintedWindows::track(const std::vector<X11TopLevel>& windows,
                                const std::function<bool(const X11TopLevel&)>& isOwn, Clock::time_point now) {
    std::unordered_set<xcb_window_t> present;
    for (const auto& w : windows) {
        if (w.isInputOnly || isOwn(w)) continue;
        present.insert(w.frame);
        if (!w.isViewable) continue;
        // A size other than the one followed is a new pixmap, even where its event is still to come.
        const Followed now_{Rect{0, 0, w.frameRect.width - 2 * w.border, w.frameRect.height - 2 * w.border},
                            w.border};
        auto [it, isNew] = followed_.try_emplace(w.frame, now_);
        if (isNew || !(it->second == now_)) {
            it->second = now_;
            watches_.erase(w.frame);
            if (startWatch(w.frame, now_.size, true)) askToPaint(w, now);
            continue;
        }
        const auto watched = watches_.find(w.frame);
        if (watched != watches_.end() && watched->second.needsAsk) askToPaint(w, now);
    }
    // Gone, or no longer a top-level.
    std::erase_if(followed_, [&](const auto& entry) { return !present.count(entry.first); });
    std::erase_if(watches_, [&](const auto& entry) { return !present.count(entry.first); });
}

bool X11UnpaintedWindows::startWatch(xcb_window_t frame, const Rect& size, bool isMapped) {
    if (size.isEmpty()) return false;
    xcb_connection_t* c = connection_.get();
    Watch w;
    const xcb_damage_damage_t damage = connection_.generateId();
    const auto created = xcb_damage_create(c, damage, frame, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    w.damage = XcbDamage(c, damage);
    w.createdBy = std::uint16_t(created.sequence);
    w.left.push_back(size);
    w.isMapped = isMapped;
    watches_.insert_or_assign(frame, std::move(w));
    return true;
}

void X11UnpaintedWindows::askToPaint(const X11TopLevel& window, Clock::time_point now) {
    xcb_connection_t* c = connection_.get();
    const Rect& size = followed_.at(window.frame).size;
    // After the damage is made, so what the window paints in answer is seen. The client's windows
    // are told, each paints only its own; a window manager's around it are cleared at once, which
    // is how a manager has them repaint.
    eachWindowIn(window.client, XCB_NONE, [&](xcb_window_t inside) { sendExpose(c, inside, size); });
    if (window.client != window.frame) {
        eachWindowIn(window.frame, window.client, [&](xcb_window_t inside) { xcb_clear_area(c, 1, inside, 0, 0, 0, 0); });
    }
    Watch& w = watches_.at(window.frame);
    w.clearAt = now + kClearAfter;
    w.needsAsk = false;
}

bool X11UnpaintedWindows::noteDamage(const xcb_damage_notify_event_t& event, bool& painted) {
    painted = false;
    const auto it = watches_.find(event.drawable);
    if (it == watches_.end() || it->second.damage.get() != event.damage) return false;
    Watch& w = it->second;
    // Anything drawn while the server made the damage is told apart from the whole window
    // reported then by nothing: none of it counts.
    if ((w.ignoresCreation && event.sequence == w.createdBy) || !w.isMapped) return true;
    const Rect drawn{double(event.area.x), double(event.area.y), double(event.area.width), double(event.area.height)};
    if (!w.copying.empty()) {
        drawOver(w.copying, drawn);
        // Past the piece cap the copy never counts as done: the window then waits, as it must.
        return true;
    }
    drawOver(w.left, drawn);
    if (!w.left.empty()) return true;
    painted = true;
    watches_.erase(it);
    return true;
}

void X11UnpaintedWindows::leaveOut(xcb_window_t frame, const std::vector<Rect>& parts) {
    const auto it = watches_.find(frame);
    if (it == watches_.end() || parts.empty()) return;
    Watch& w = it->second;
    // The server's copy is reported only where the window shows, and so is all drawing.
    for (const Rect& p : parts) {
        drawOver(w.copying, p);
        drawOver(w.left, p);
    }
    if (w.copying.empty() && w.left.empty()) watches_.erase(it);
}

void X11UnpaintedWindows::forget(xcb_window_t frame) {
    followed_.erase(frame);
    const auto it = watches_.find(frame);
    if (it == watches_.end()) return;
    it->second.damage.release();
    watches_.erase(it);
}

std::optional<X11UnpaintedWindows::Clock::time_point> X11UnpaintedWindows::nextClearAt() const {
    std::optional<Clock::time_point> next;
    for (const auto& [frame, w] : watches_)
        if (w.clearAt && (!next || *w.clearAt < *next)) next = w.clearAt;
    return next;
}

void X11UnpaintedWindows::clearDue(Clock::time_point now) {
    for (auto& [frame, w] : watches_) {
        if (!w.clearAt || *w.clearAt > now) continue;
        w.clearAt.reset();
        // Clearing a window leaves the windows inside it as they are, so each is cleared.
        eachWindowIn(frame, XCB_NONE, [&](xcb_window_t inside) { xcb_clear_area(connection_.get(), 1, inside, 0, 0, 0, 0); });
    }
}

void X11UnpaintedWindows::eachWindowIn(xcb_window_t top, xcb_window_t skipped,
                                       const std::function<void(xcb_window_t)>& fn) {
    xcb_connection_t* c = connection_.get();
    // Level by level, each level's listings in flight together.
    std::vector<xcb_window_t> level{top};
    std::size_t done = 0;
    for (int depth = 0; depth < kWalkDepth && !level.empty() && done < kMaxWalked; ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const xcb_window_t w : level) {
            if (done++ >= kMaxWalked) break;
            fn(w);
            cookies.push_back(xcb_query_tree(c, w));
        }
        std::vector<xcb_window_t> next;
        for (const auto& cookie : cookies) {
            auto tree = reply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, cookie);
            if (!tree) continue;
            const auto* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                if (children[i] != skipped) next.push_back(children[i]);
        }
        level = std::move(next);
    }
}

}  // namespace qm::x11
