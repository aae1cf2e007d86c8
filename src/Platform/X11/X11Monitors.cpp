/*
 * Lists the monitors the server reports, with position, name and refresh rate, and picks the one
 * at the origin. readMonitors() requests the monitors and the screen resources together, then
 * makes further round trips for each monitor's name and, by way of output and CRTC, for the mode
 * that drives it. A failure on the way to the rate falls back to 60, so it does not cost the
 * monitor its place in the list.
 */
#include "Platform/X11/X11Monitors.h"

#include <cmath>

#include <xcb/randr.h>

#include "Model/Text.h"
#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

namespace {

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
    auto r = reply<xcb_get_atom_name_reply_t>(c, xcb_get_atom_name_reply, xcb_get_atom_name(c, atom));
    if (!r) return {};
    return text::makeValidUtf8(
        std::string_view(xcb_get_atom_name_name(r.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get()))));
}

// The refresh rate of the mode driving an output, rounded; 60 when it cannot be told.
int refreshRateOf(xcb_connection_t* c, xcb_randr_output_t output,
                  const xcb_randr_get_screen_resources_current_reply_t* resources) {
    if (!resources) return 60;
    auto info = reply<xcb_randr_get_output_info_reply_t>(
        c, xcb_randr_get_output_info_reply, xcb_randr_get_output_info(c, output, resources->config_timestamp));
    // An output without a CRTC is driven by no mode, so there is nothing to look up.
    if (!info || info->crtc == XCB_NONE) return 60;
    auto crtc = reply<xcb_randr_get_crtc_info_reply_t>(
        c, xcb_randr_get_crtc_info_reply, xcb_randr_get_crtc_info(c, info->crtc, resources->config_timestamp));
    if (!crtc || crtc->mode == XCB_NONE) return 60;
    const auto* modes = xcb_randr_get_screen_resources_current_modes(resources);
    const int count = xcb_randr_get_screen_resources_current_modes_length(resources);
    for (int i = 0; i < count; ++i) {
        const auto& m = modes[i];
        if (m.id != crtc->mode) continue;
        // Zero totals would make the division below meaningless, and a zero clock would give no
        // rate.
        if (m.htotal == 0 || m.vtotal == 0 || m.dot_clock == 0) return 60;
        double vtotal = m.vtotal;
        if (m.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) vtotal *= 2;
        if (m.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) vtotal /= 2;
        // A clock of 148500000 over 2200 by 1125 gives 60. Interlaced at 74250000, vtotal halves
        // to 562.5 and the result is 60 again, counted in fields.
        const double rate = double(m.dot_clock) / (double(m.htotal) * vtotal);
        // A rate below 1 could round to 0, so it becomes 60 too.
        return rate >= 1 ? int(std::lround(rate)) : 60;
    }
    return 60;
}

}  // namespace

std::vector<X11Monitor> readMonitors(const X11Connection& connection) {
    xcb_connection_t* c = connection.get();
    const xcb_screen_t& screen = connection.screen();
    std::vector<X11Monitor> result;
    if (connection.extensions().randr) {
        auto resourcesCookie = xcb_randr_get_screen_resources_current(c, screen.root);
        // The last argument, 1, asks for active monitors only.
        auto monitors = reply<xcb_randr_get_monitors_reply_t>(c, xcb_randr_get_monitors_reply,
                                                              xcb_randr_get_monitors(c, screen.root, 1));
        auto resources = reply<xcb_randr_get_screen_resources_current_reply_t>(
            c, xcb_randr_get_screen_resources_current_reply, resourcesCookie);
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                X11Monitor monitor;
                monitor.name = atomName(c, m->name);
                monitor.frame = Rect{double(m->x), double(m->y), double(m->width), double(m->height)};
                monitor.isPrimary = m->primary != 0;
                const int outputs = xcb_randr_monitor_info_outputs_length(m);
                // Only the first output counts: a monitor made of several takes its id and its
                // rate from that one.
                if (outputs > 0) {
                    const xcb_randr_output_t output = xcb_randr_monitor_info_outputs(m)[0];
                    monitor.displayID = output;
                    monitor.refreshRate = refreshRateOf(c, output, resources.get());
                } else {
                    monitor.displayID = m->name;
                }
                result.push_back(std::move(monitor));
            }
        }
    }
    // Checked after the reads: a connection lost midway may have left a partial list, and an empty
    // one must not be taken for a server that reports no monitors, which gets the whole-screen
    // entry below.
    if (connection.isBroken()) return {};
    if (result.empty()) {
        X11Monitor whole;
        whole.displayID = screen.root;
        whole.name = "Screen";
        whole.frame = Rect{0, 0, double(screen.width_in_pixels), double(screen.height_in_pixels)};
        whole.isPrimary = true;
        result.push_back(whole);
    }
    return result;
}

// Two passes, so a monitor at (0, 0) wins over a primary one listed before it. When several lie at
// the origin, as mirrored ones do, the first listed is taken.
std::optional<X11Monitor> originMonitor(const std::vector<X11Monitor>& monitors) {
    for (const auto& m : monitors) {
        if (m.frame.x == 0 && m.frame.y == 0) return m;
    }
    for (const auto& m : monitors) {
        if (m.isPrimary) return m;
    }
    if (monitors.empty()) return std::nullopt;
    return monitors.front();
}

}  // namespace qm::x11
