/*
 * Looks up the server's number for each atom name in one table and returns them together as a
 * plain struct. Requests all go out first and replies are collected afterwards in the same order.
 */
#include "Platform/X11/X11Atoms.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

X11Atoms X11Atoms::intern(xcb_connection_t* c) {
    X11Atoms a;
    // Each name is paired with the field it fills. The pointers lead into the local struct, so
    // they serve only until it is returned.
    const std::vector<std::pair<const char*, xcb_atom_t*>> names = {
        {"UTF8_STRING", &a.utf8String},
        {"WM_STATE", &a.wmState},
        {"_NET_SUPPORTING_WM_CHECK", &a.netSupportingWmCheck},
        {"_NET_CLIENT_LIST_STACKING", &a.netClientListStacking},
        {"_NET_ACTIVE_WINDOW", &a.netActiveWindow},
        {"_NET_WORKAREA", &a.netWorkarea},
        {"_NET_CURRENT_DESKTOP", &a.netCurrentDesktop},
        {"_NET_WM_NAME", &a.netWmName},
        {"_NET_WM_DESKTOP", &a.netWmDesktop},
        {"_NET_WM_STATE", &a.netWmState},
        {"_NET_WM_STATE_HIDDEN", &a.netWmStateHidden},
        {"_NET_WM_WINDOW_TYPE", &a.netWmWindowType},
        {"_NET_WM_WINDOW_TYPE_DESKTOP", &a.typeDesktop},
        {"_NET_WM_WINDOW_TYPE_DOCK", &a.typeDock},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", &a.typeToolbar},
        {"_NET_WM_WINDOW_TYPE_MENU", &a.typeMenu},
        {"_NET_WM_WINDOW_TYPE_UTILITY", &a.typeUtility},
        {"_NET_WM_WINDOW_TYPE_SPLASH", &a.typeSplash},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &a.typeDropdownMenu},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &a.typePopupMenu},
        {"_NET_WM_WINDOW_TYPE_TOOLTIP", &a.typeTooltip},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", &a.typeNotification},
        {"_NET_WM_WINDOW_TYPE_COMBO", &a.typeCombo},
        {"_NET_WM_WINDOW_TYPE_DND", &a.typeDnd},
        {"_GTK_APPLICATION_ID", &a.gtkApplicationId},
        {"_KDE_NET_WM_DESKTOP_FILE", &a.kdeDesktopFile},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const auto& [name, slot] : names) {
        // The 0 has the server create a name nobody has used yet. The length excludes the
        // terminating zero: "UTF8_STRING" goes as 11.
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    // Waiting only now costs about one round trip instead of 26.
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto r = reply<xcb_intern_atom_reply_t>(c, xcb_intern_atom_reply, cookies[i]);
        // Without a reply the field stays XCB_ATOM_NONE, and the remaining names are still read.
        if (r) *names[i].second = r->atom;
    }
    return a;
}

}  // namespace qm::x11
