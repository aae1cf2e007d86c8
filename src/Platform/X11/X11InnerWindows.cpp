#include "Platform/X11/X11InnerWindows.h"

#include <unordered_set>

#include "Platform/X11/X11WindowDetails.h"
#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

namespace {

constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxWindowsPerTop = 4096;
// Stands for a whole picture when the top-level's size cannot be read.
constexpr Rect kEverything{0, 0, 65536, 65536};

// A window whose children are read next: where its inside starts in the top-level's picture and
// the part of the picture its children can reach.
struct Node {
    xcb_window_t window;
    xcb_window_t top;
    double originX, originY;
    Rect clip;
};

}  // namespace

void X11InnerWindows::track(const std::vector<X11TopLevel>& windows) {
    std::unordered_set<xcb_window_t> present;
    for (const auto& w : windows) {
        if (!w.isViewable || w.isInputOnly) continue;
        present.insert(w.frame);
        auto [it, isNew] = subtrees_.try_emplace(w.frame);
        if (isNew) topOf_[w.frame] = w.frame;
        if (it->second.size.width != w.frameRect.width || it->second.size.height != w.frameRect.height)
            it->second.isStale = true;
    }
    for (auto it = subtrees_.begin(); it != subtrees_.end();) {
        it = present.count(it->first) ? std::next(it) : subtrees_.erase(it);
    }
    // Must come after the pruning above: an inner window is forgotten once its top-level no longer
    // has a subtree.
    for (auto it = topOf_.begin(); it != topOf_.end();) {
        it = subtrees_.count(it->second) ? std::next(it) : topOf_.erase(it);
    }
}

xcb_window_t X11InnerWindows::noteChange(xcb_window_t parent) {
    const auto it = topOf_.find(parent);
    if (it == topOf_.end()) return XCB_NONE;
    const auto subtree = subtrees_.find(it->second);
    if (subtree == subtrees_.end()) return XCB_NONE;
    // Only marked here, so many events before the next refresh cost one read.
    subtree->second.isStale = true;
    return it->second;
}

const std::vector<X11InnerWindow>& X11InnerWindows::of(xcb_window_t frame) const {
    static const std::vector<X11InnerWindow> none;
    const auto it = subtrees_.find(frame);
    return it == subtrees_.end() ? none : it->second.windows;
}

const std::vector<Rect>& X11InnerWindows::unreadParts(xcb_window_t frame) const {
    static const std::vector<Rect> none;
    const auto it = subtrees_.find(frame);
    return it == subtrees_.end() ? none : it->second.unread;
}

void X11InnerWindows::refresh() {
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_window_t> stale;
    for (auto& [frame, subtree] : subtrees_) {
        if (!subtree.isStale) continue;
        stale.push_back(frame);
        subtree.isStale = false;
        subtree.windows.clear();
        subtree.unread.clear();
    }
    if (stale.empty()) return;
    const std::unordered_set<xcb_window_t> staleSet(stale.begin(), stale.end());
    for (auto it = topOf_.begin(); it != topOf_.end();) {
        it = staleSet.count(it->second) && it->first != it->second ? topOf_.erase(it) : std::next(it);
    }

    // Listening starts before each read, so a change after the read is always heard of.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::vector<xcb_get_geometry_cookie_t> topGeometry;
    for (const auto top : stale) {
        xcb_change_window_attributes(c, top, XCB_CW_EVENT_MASK, &events);
        topGeometry.push_back(xcb_get_geometry(c, top));
    }
    std::vector<Node> level;
    for (std::size_t i = 0; i < stale.size(); ++i) {
        auto g = reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, topGeometry[i]);
        if (!g) {
            subtrees_[stale[i]].unread.push_back(kEverything);
            continue;
        }
        const double border = g->border_width;
        subtrees_[stale[i]].size = Rect{0, 0, g->width + 2 * border, g->height + 2 * border};
        level.push_back(Node{stale[i], stale[i], border, border,
                             Rect{border, border, double(g->width), double(g->height)}});
    }

    std::vector<X11TopLevel> ownerQueries;
    std::vector<X11InnerWindow*> ownerTargets;
    for (int depth = 0; depth < kMaxDepth && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        trees.reserve(level.size());
        for (const auto& node : level) {
            if (depth > 0) xcb_change_window_attributes(c, node.window, XCB_CW_EVENT_MASK, &events);
            trees.push_back(xcb_query_tree(c, node.window));
        }
        struct Child {
            const Node* parent;
            xcb_window_t window;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
        };
        std::vector<Child> children;
        for (std::size_t i = 0; i < level.size(); ++i) {
            auto r = reply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, trees[i]);
            if (!r) {
                // Gone (its parent hears of it), but its picture may not know yet.
                subtrees_[level[i].top].unread.push_back(level[i].clip);
                continue;
            }
            const auto* ids = xcb_query_tree_children(r.get());
            for (int k = 0; k < xcb_query_tree_children_length(r.get()); ++k) {
                children.push_back(Child{&level[i], ids[k], xcb_get_window_attributes(c, ids[k]),
                                         xcb_get_geometry(c, ids[k])});
            }
        }
        std::vector<Node> next;
        for (const auto& child : children) {
            auto a = reply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, child.attributes);
            auto g = reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, child.geometry);
            // Mapped is enough: when the top-level was unmapped after its pixmap was named, its
            // children read as unviewable while that pixmap still shows them.
            if (!a || !g || a->map_state == XCB_MAP_STATE_UNMAPPED || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
                continue;
            Subtree& subtree = subtrees_[child.parent->top];
            const Node& parent = *child.parent;
            if (subtree.windows.size() >= kMaxWindowsPerTop) {
                if (subtree.unread.empty() || subtree.unread.back() != parent.clip) subtree.unread.push_back(parent.clip);
                continue;
            }
            const double border = g->border_width;
            const double x = parent.originX + g->x, y = parent.originY + g->y;
            const Rect outer = Rect{x, y, g->width + 2 * border, g->height + 2 * border}.intersection(parent.clip);
            if (outer.isEmpty()) continue;
            const Rect inner = Rect{x + border, y + border, double(g->width), double(g->height)}.intersection(outer);
            subtree.windows.push_back(X11InnerWindow{child.window, outer, std::nullopt});
            topOf_[child.window] = parent.top;
            if (!inner.isEmpty()) next.push_back(Node{child.window, parent.top, x + border, y + border, inner});
        }
        level = std::move(next);
    }
    // Nested deeper than we read: what lies inside these is not known.
    for (const auto& node : level) subtrees_[node.top].unread.push_back(node.clip);

    for (const auto top : stale) {
        for (auto& w : subtrees_[top].windows) {
            X11TopLevel query;
            query.frame = query.client = w.window;
            ownerQueries.push_back(query);
            ownerTargets.push_back(&w);
        }
    }
    const auto owners = readWindowOwnership(connection_, ownerQueries);
    for (std::size_t i = 0; i < owners.size(); ++i) ownerTargets[i]->processID = owners[i].processID;
}

}  // namespace qm::x11
