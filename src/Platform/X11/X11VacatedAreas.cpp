#include "Platform/X11/X11VacatedAreas.h"

#include <algorithm>
#include <unordered_set>

#include "Platform/X11/X11RectCuts.h"
#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

namespace {

// Beyond these, what is drawn or left is kept coarser: some area then stays hidden longer.
constexpr std::size_t kMaxDrawn = 512;
constexpr std::size_t kMaxPieces = 64;

void drawOver(std::vector<Rect>& areas, const Rect& drawn) { cutOut(areas, drawn, kMaxPieces); }

}  // namespace

void X11VacatedAreas::noteChange(xcb_window_t top) {
    const auto it = watches_.find(top);
    if (it != watches_.end()) it->second.lastChange = ++clock_;
}

bool X11VacatedAreas::noteDamage(const xcb_damage_notify_event_t& event) {
    const auto it = watches_.find(event.drawable);
    if (it == watches_.end() || it->second.damage.get() != event.damage) return false;
    Watch& w = it->second;
    // The server reports the whole window as it makes the damage: that is no drawing.
    if (!w.isArmed && event.sequence == w.createdBy) return true;
    if (w.drawn.size() < kMaxDrawn) {
        w.drawn.push_back(Drawn{++clock_, Rect{event.area.x + w.border, event.area.y + w.border,
                                               double(event.area.width), double(event.area.height)}});
    }
    return true;
}

bool X11VacatedAreas::hasVacated(xcb_window_t top) const {
    const auto it = watches_.find(top);
    return it != watches_.end() && !it->second.vacated.empty();
}

void X11VacatedAreas::addTo(const X11TopLevel& window, std::vector<Rect>& hiddenParts) {
    const xcb_window_t top = window.frame;
    auto it = watches_.find(top);
    const bool isNew = it == watches_.end();
    if (isNew) {
        if (hiddenParts.empty()) return;
        xcb_connection_t* c = connection_.get();
        const auto geometry = xcb_get_geometry(c, top);
        const xcb_damage_damage_t damage = connection_.generateId();
        const auto created = xcb_damage_create(c, damage, top, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        it = watches_.try_emplace(top).first;
        it->second.damage = XcbDamage(c, damage);
        it->second.createdBy = std::uint16_t(created.sequence);
        // Once this is in, every event raised by the making is in too.
        if (auto g = reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, geometry))
            it->second.border = g->border_width;
    }
    Watch& w = it->second;
    w.isArmed = !isNew;
    for (const Drawn& d : w.drawn) drawOver(w.vacated, d.rect);
    // What went, went at or before the last change inside: only what was drawn after that covers
    // it. A part gone with no change inside since the last reading counts from now on.
    const std::uint64_t wentBy = w.lastChange > w.lastReading ? w.lastChange : clock_;
    const Rect picture{0, 0, window.frameRect.width, window.frameRect.height};
    for (const Rect& p : w.previous) {
        if (std::find(hiddenParts.begin(), hiddenParts.end(), p) != hiddenParts.end()) continue;
        std::vector<Rect> left{p.intersection(picture)};
        if (left.front().isEmpty()) continue;
        for (const Drawn& d : w.drawn)
            if (d.at > wentBy) drawOver(left, d.rect);
        w.vacated.insert(w.vacated.end(), left.begin(), left.end());
    }
    w.drawn.clear();
    w.lastReading = ++clock_;
    w.previous = hiddenParts;
    hiddenParts.insert(hiddenParts.end(), w.vacated.begin(), w.vacated.end());
    if (w.previous.empty() && w.vacated.empty()) watches_.erase(it);
}

void X11VacatedAreas::forget(xcb_window_t top) {
    const auto it = watches_.find(top);
    if (it == watches_.end()) return;
    // The server freed the damage with its window.
    it->second.damage.release();
    watches_.erase(it);
}

void X11VacatedAreas::keepOnly(const std::vector<xcb_window_t>& tops) {
    const std::unordered_set<xcb_window_t> present(tops.begin(), tops.end());
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        it->second.damage.release();  // gone with its window
        it = watches_.erase(it);
    }
}

}  // namespace qm::x11
