#include "Platform/X11/X11Redirections.h"

#include <xcb/composite.h>

#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

bool X11Redirections::redirectExisting() {
    xcb_connection_t* c = connection_.get();
    // A window made after this is heard of as created; one made before is in the answer.
    auto tree = reply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, connection_.root()));
    if (!tree) return false;
    const auto* children = xcb_query_tree_children(tree.get());
    // A window gone meanwhile only raises an error, which the event loop ignores.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) redirect(children[i]);
    return true;
}

void X11Redirections::redirect(xcb_window_t window) {
    if (own_.count(window) || !redirected_.insert(window).second) return;
    xcb_composite_redirect_window(connection_.get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
}

void X11Redirections::noteCreated(xcb_window_t window) { redirect(window); }

void X11Redirections::letGo(xcb_window_t window) {
    own_.erase(window);
    if (redirected_.erase(window))
        xcb_composite_unredirect_window(connection_.get(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
}

void X11Redirections::forget(xcb_window_t window) {
    redirected_.erase(window);
    own_.erase(window);
}

void X11Redirections::update(const std::vector<X11TopLevel>& windows,
                             const std::function<bool(const X11TopLevel&)>& isOwn) {
    for (const auto& w : windows) {
        if (own_.count(w.frame) || !isOwn(w)) continue;
        own_.insert(w.frame);
        if (redirected_.erase(w.frame))
            xcb_composite_unredirect_window(connection_.get(), w.frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
}

}  // namespace qm::x11
