#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <xcb/damage.h>

#include "Platform/Geometry.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowContents.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// The top-levels whose pixmap is new (redirected at the start, mapped, resized) and not yet drawn
// over by the window itself. The server fills a new pixmap with what the screen shows in the
// window's place, other windows included, and a window without background keeps that until its
// client paints there; so such a window is left out until its own drawing since has covered it.
// A window watched from before it is mapped sees what the map paints; one whose pixmap came
// before its watch is asked to paint: an Expose sent to the client's windows, which changes no
// pixel (a window manager's around them are cleared at once). If what is asked or exposed is not
// painted soon, its windows are cleared with exposures, which paints those that have a background
// and asks the others again. One that never paints stays out. Capture thread only.
class X11UnpaintedWindows {
public:
    using Clock = std::chrono::steady_clock;
    // How long a window has to paint when sent an Expose before its windows are cleared.
    static constexpr auto kClearAfter = std::chrono::milliseconds(100);

    explicit X11UnpaintedWindows(const X11Connection& connection) : connection_(connection) {}

    // A new child of the root, watched from now on so what is drawn as it is mapped is seen.
    void noteCreated(const xcb_create_notify_event_t& event);
    // Unmapped: it lost its pixmap. Watched from now on, so what is drawn as it is mapped again
    // (a background the server paints, what the client paints when exposed) is seen.
    void noteUnmapped(xcb_window_t frame);
    // Mapped: what it drew before does not count.
    void noteMapped(const xcb_map_notify_event_t& event, Clock::time_point now);
    // Moved or resized: a mapped window resized has a new pixmap, watched afresh at the next
    // tracking, which comes before the next frame.
    void noteConfigured(const xcb_configure_notify_event_t& event);
    // Follows the viewable windows `isOwn` does not name; one not followed before, or of another
    // size, has a new pixmap.
    void track(const std::vector<X11TopLevel>& windows, const std::function<bool(const X11TopLevel&)>& isOwn,
               Clock::time_point now);
    // A damage event; true when it was one of ours. `painted` tells that the window is whole now.
    bool noteDamage(const xcb_damage_notify_event_t& event, bool& painted);
    bool isUnpainted(xcb_window_t frame) const { return watches_.count(frame) != 0; }
    // Parts of the window (its own coordinates) that its shape leaves out: nothing is drawn there,
    // so nothing is waited for there.
    void leaveOut(xcb_window_t frame, const std::vector<Rect>& parts);
    // Destroyed: the server freed what was made on it.
    void forget(xcb_window_t frame);

    // When windows are next to be cleared; none while no window waits for that.
    std::optional<Clock::time_point> nextClearAt() const;
    void clearDue(Clock::time_point now);

private:
    struct Watch {
        XcbDamage damage;
        // The server reports the whole window as the damage is made: that is no drawing. Made on
        // a window not mapped yet, it reports nothing, and all that the map draws counts.
        std::uint16_t createdBy = 0;
        bool ignoresCreation = true;
        std::vector<Rect> left;  // the window's own coordinates, not drawn over yet
        // Mapped while watched: the server reports its copy into the new pixmap as drawing over the
        // whole window, before anything is painted. Not covered by that report yet.
        std::vector<Rect> copying;
        std::optional<Clock::time_point> clearAt;
        bool isMapped = true;
        // Mapped before the damage was made: what was drawn then went unseen.
        bool needsAsk = false;
    };
    struct Followed {
        Rect size;  // inside the border
        double border = 0;
        bool operator==(const Followed&) const = default;
    };
    // Makes the damage; false when the window has no inside.
    bool startWatch(xcb_window_t frame, const Rect& size, bool isMapped);
    void watchAfresh(xcb_window_t frame);
    void askToPaint(const X11TopLevel& window, Clock::time_point now);
    // The window and those inside it but for `skipped` and its own, outermost first, as far as it looks.
    void eachWindowIn(xcb_window_t top, xcb_window_t skipped, const std::function<void(xcb_window_t)>& fn);

    const X11Connection& connection_;
    // Each followed window's size when its pixmap was last new.
    std::unordered_map<xcb_window_t, Followed> followed_;
    std::unordered_map<xcb_window_t, Watch> watches_;
};

}  // namespace qm::x11
