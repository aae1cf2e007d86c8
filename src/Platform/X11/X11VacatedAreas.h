#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <xcb/damage.h>

#include "Platform/Geometry.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowContents.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// Where a hidden window inside a top-level was until it went, moved or was unmapped. A parent
// without background keeps that window's last pixels there until it draws over them, so the area
// stays hidden until the top-level's damage since the window went has covered it. Damage drawn
// before the going is no proof, so every damage rectangle and every change inside is put in one
// order as the events come. Capture thread only.
class X11VacatedAreas {
public:
    explicit X11VacatedAreas(const X11Connection& connection) : connection_(connection) {}

    // Something inside the top-level changed: damage reported before now does not cover what
    // went.
    void noteChange(xcb_window_t top);
    // A damage event; true when it was one of ours.
    bool noteDamage(const xcb_damage_notify_event_t& event);
    // Whether drawing in the top-level may uncover something at the next reading.
    bool hasVacated(xcb_window_t top) const;
    // Adds to the hidden parts (the top-level's own coordinates) what hidden windows left and the
    // top-level has not drawn over since, and remembers the parts for the next reading.
    void addTo(const X11TopLevel& window, std::vector<Rect>& hiddenParts);
    void forget(xcb_window_t top);
    // Forgets the top-levels not among these.
    void keepOnly(const std::vector<xcb_window_t>& tops);

private:
    struct Drawn {
        std::uint64_t at;
        Rect rect;  // the top-level's picture coordinates
    };
    struct Watch {
        // Reports every rectangle drawn, also where drawing before went: a report only of what
        // is new would leave out paint over a place the hidden window drew on just before.
        XcbDamage damage;
        double border = 0;
        std::uint64_t lastChange = 0;
        std::uint64_t lastReading = 0;
        // Until the next reading, events raised by the request that made the damage are told
        // apart by its number.
        std::uint16_t createdBy = 0;
        bool isArmed = false;
        std::vector<Drawn> drawn;     // since the last reading
        std::vector<Rect> previous;   // the hidden parts at the last reading
        std::vector<Rect> vacated;    // not drawn over yet
    };

    const X11Connection& connection_;
    std::unordered_map<xcb_window_t, Watch> watches_;
    std::uint64_t clock_ = 0;
};

}  // namespace qm::x11
