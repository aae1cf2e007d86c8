/*
 * Builds a snapshot of the top-level windows in stacking order from separate X requests, so a
 * window can disappear between two of them and is then skipped. readWindowTree asks about the root
 * first, then about its children, and uses framesOf to tie listed clients to the root children
 * that contain them. windowManagerRuns decides whether the manager's lists are used at all. Tree,
 * attribute and geometry queries are sent in batches before their replies are awaited, which keeps
 * round trips few.
 */
#include "Platform/X11/X11WindowTree.h"

#include <unordered_map>
#include <unordered_set>

#include "Platform/X11/X11Properties.h"
#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

namespace {

// Follows the window id stored on the root to that window and expects the same id there: if the
// root names 0x400001, window 0x400001 must name itself too.
bool windowManagerRuns(xcb_connection_t* c, const X11Atoms& atoms, const PropertyReply& check) {
    const auto words = propertyWords(check);
    if (words.empty() || words[0] == XCB_NONE) return false;
    // A stale check window left by a dead manager does not point at itself.
    auto own = takeProperty(c, requestProperty(c, words[0], atoms.netSupportingWmCheck, XCB_ATOM_WINDOW));
    const auto ownWords = propertyWords(own);
    return !ownWords.empty() && ownWords[0] == words[0];
}

// Maps each client to the child of the root that holds it, one tree level per round trip.
std::unordered_map<xcb_window_t, xcb_window_t> framesOf(xcb_connection_t* c, xcb_window_t root,
                                                        const std::vector<xcb_window_t>& clients) {
    // A client that vanishes on the way up, or has not reached a root child after 16 rounds, gets
    // no entry.
    std::unordered_map<xcb_window_t, xcb_window_t> frameOf;
    std::vector<std::pair<xcb_window_t, xcb_window_t>> pending;  // client, window to ask
    for (auto client : clients) pending.emplace_back(client, client);
    // For client C inside frame F, the first round learns that C's parent is F, the second that
    // F's parent is the root, and F is recorded for C. A client directly under the root is its own
    // frame after one round.
    for (int depth = 0; depth < 16 && !pending.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(pending.size());
        for (const auto& [client, window] : pending) cookies.push_back(xcb_query_tree(c, window));
        std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            auto r = reply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, cookies[i]);
            if (!r) continue;  // vanished
            // The root has no parent, so a walk that starts there ends here too instead of asking
            // about window None.
            if (r->parent == root || r->parent == XCB_NONE) {
                frameOf[pending[i].first] = pending[i].second;
            } else {
                next.emplace_back(pending[i].first, r->parent);
            }
        }
        pending = std::move(next);
    }
    return frameOf;
}

}  // namespace

X11WindowTree readWindowTree(const X11Connection& connection) {
    xcb_connection_t* c = connection.get();
    const X11Atoms& atoms = connection.atoms();
    const xcb_window_t root = connection.root();

    auto treeCookie = xcb_query_tree(c, root);
    auto checkCookie = requestProperty(c, root, atoms.netSupportingWmCheck, XCB_ATOM_WINDOW);
    auto stackingCookie = requestProperty(c, root, atoms.netClientListStacking, XCB_ATOM_WINDOW);
    auto activeCookie = requestProperty(c, root, atoms.netActiveWindow, XCB_ATOM_WINDOW);
    auto focusCookie = xcb_get_input_focus(c);
    auto tree = reply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, treeCookie);
    auto check = takeProperty(c, checkCookie);
    auto stacking = takeProperty(c, stackingCookie);
    auto active = takeProperty(c, activeCookie);
    auto focus = reply<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus_reply, focusCookie);

    X11WindowTree result;
    // All five replies have been collected by now, so returning early leaves none unclaimed on the
    // connection.
    if (!tree) return result;
    result.hasWindowManager = windowManagerRuns(c, atoms, check);

    // Points into the reply's memory, so tree must outlive both loops below.
    const auto* children = xcb_query_tree_children(tree.get());
    const int childCount = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    attributeCookies.reserve(std::size_t(childCount));
    geometryCookies.reserve(std::size_t(childCount));
    for (int i = 0; i < childCount; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
        geometryCookies.push_back(xcb_get_geometry(c, children[i]));
    }

    std::unordered_map<xcb_window_t, xcb_window_t> clientOfFrame;
    if (result.hasWindowManager) {
        const auto clients = propertyWords(stacking);
        // Inverted to frame-to-client, because the loop below starts from root children.
        for (const auto& [client, frame] : framesOf(c, root, clients)) clientOfFrame[frame] = client;
        const auto activeWords = propertyWords(active);
        if (!activeWords.empty()) result.activeClient = activeWords[0];
    }

    for (int i = 0; i < childCount; ++i) {
        auto attributes = reply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                                   attributeCookies[std::size_t(i)]);
        auto geometry = reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, geometryCookies[std::size_t(i)]);
        // Both replies are taken before this check, so skipping a vanished window leaves neither
        // unclaimed.
        if (!attributes || !geometry) continue;
        X11TopLevel top;
        top.frame = children[i];
        top.isViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        top.isOverrideRedirect = attributes->override_redirect != 0;
        top.isInputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        top.depth = geometry->depth;
        top.visual = attributes->visual;
        const double border = geometry->border_width;
        top.border = border;
        // X reports the size without the border but the position of its outer corner: width 800
        // with border 2 gives 804, and x and y stay as they are.
        top.frameRect = Rect{double(geometry->x), double(geometry->y), geometry->width + 2 * border,
                             geometry->height + 2 * border};
        // Managed windows are kept even when unmapped or input-only. Without a manager the map is
        // empty and each child takes the other branch.
        if (const auto found = clientOfFrame.find(top.frame); found != clientOfFrame.end()) {
            top.client = found->second;
            top.isManaged = true;
        } else {
            // Unlisted windows count only while they are on the screen: under a manager an
            // unmapped one is its own bookkeeping, without one an unmapped one was never shown.
            if (top.isInputOnly || !top.isViewable) continue;
            top.client = top.frame;
        }
        // The server lists children bottom to top, so appending keeps the stacking order.
        result.bottomToTop.push_back(top);
    }

    // Also reached under a manager that named no active window. None and PointerRoot are special
    // values rather than windows.
    if (result.activeClient == XCB_NONE && focus && focus->focus != XCB_NONE && focus->focus != root &&
        focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT) {
        // Without a manager the focused window's top level is the active one.
        const auto frames = framesOf(c, root, {focus->focus});
        if (const auto f = frames.find(focus->focus); f != frames.end()) {
            for (const auto& top : result.bottomToTop) {
                if (top.frame == f->second) result.activeClient = top.client;
            }
        }
    }
    return result;
}

}  // namespace qm::x11
