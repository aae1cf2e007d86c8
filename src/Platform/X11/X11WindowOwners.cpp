#include "Platform/X11/X11WindowOwners.h"

#include <set>

#include "Platform/X11/X11WindowDetails.h"
#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

namespace {

// Every window below the given one, a few levels deep, as top-level records for the owner lookup.
std::vector<X11TopLevel> descendants(xcb_connection_t* c, xcb_window_t window) {
    std::vector<X11TopLevel> found;
    std::vector<xcb_window_t> level{window};
    for (int depth = 0; depth < 6 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (auto w : level) cookies.push_back(xcb_query_tree(c, w));
        std::vector<xcb_window_t> next;
        for (auto& cookie : cookies) {
            auto r = reply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, cookie);
            if (!r) continue;
            const auto* children = xcb_query_tree_children(r.get());
            for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i) {
                next.push_back(children[i]);
                X11TopLevel child;
                child.frame = child.client = children[i];
                found.push_back(child);
            }
        }
        level = std::move(next);
    }
    return found;
}

}  // namespace

void X11WindowOwners::update(const X11WindowTree& tree) {
    std::set<Key> present;
    std::vector<X11TopLevel> unknown;
    for (const auto& w : tree.bottomToTop) {
        const Key key{w.frame, w.client, w.isManaged};
        present.insert(key);
        if (!owners_.count(key)) unknown.push_back(w);
    }
    for (auto it = owners_.begin(); it != owners_.end();) {
        it = present.count(it->first) ? std::next(it) : owners_.erase(it);
    }
    if (unknown.empty()) return;
    const auto read = readWindowOwnership(connection_, unknown);
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        const X11TopLevel& w = unknown[i];
        Owners owners{read[i].processID, read[i].windowLayer, {}};
        if (tree.hasWindowManager && !w.isManaged) {
            const auto inner = descendants(connection_.get(), w.frame);
            for (const auto& o : readWindowOwnership(connection_, inner)) owners.innerProcessIDs.push_back(o.processID);
        }
        owners_[Key{w.frame, w.client, w.isManaged}] = std::move(owners);
    }
}

void X11WindowOwners::forget(xcb_window_t frame) {
    for (auto it = owners_.begin(); it != owners_.end();) {
        it = it->first.frame == frame ? owners_.erase(it) : std::next(it);
    }
}

const X11WindowOwners::Owners* X11WindowOwners::find(const X11TopLevel& window) const {
    const auto it = owners_.find(Key{window.frame, window.client, window.isManaged});
    return it == owners_.end() ? nullptr : &it->second;
}

bool X11WindowOwners::permits(const ContentFilter& filter, const X11TopLevel& window) const {
    const Owners* owners = find(window);
    if (!owners) return false;
    const auto permitsOwner = [&](const std::optional<std::int32_t>& pid) {
        CaptureApplication owner;
        if (pid) owner.processID = *pid;
        return filter.permits(window.client, owners->windowLayer, pid ? &owner : nullptr);
    };
    if (!permitsOwner(owners->processID)) return false;
    for (const auto& pid : owners->innerProcessIDs) {
        if (!permitsOwner(pid)) return false;
    }
    return true;
}

ContentFilter X11WindowOwners::withoutReusedNumbers(const ContentFilter& filter, const X11WindowTree& tree) const {
    // Excluded windows stay excluded whoever holds the number now: hiding too much is safe.
    if (filter.kind() == ContentFilter::Kind::displayExcludingWindows) return filter;
    std::vector<CaptureWindowRef> kept;
    bool droppedAny = false;
    for (const auto& listed : filter.windows()) {
        bool isReused = false;
        if (listed && listed->owningApplication) {
            for (const auto& w : tree.bottomToTop) {
                if (w.client != listed->windowID) continue;
                const Owners* owners = find(w);
                isReused = !owners || !owners->processID ||
                           *owners->processID != listed->owningApplication->processID;
            }
        }
        if (isReused) {
            droppedAny = true;
        } else {
            kept.push_back(listed);
        }
    }
    if (!droppedAny) return filter;
    ContentFilter guarded = filter.kind() == ContentFilter::Kind::displayExcludingApplications
                                ? ContentFilter::excludingApplications(filter.display(), filter.applications(), kept)
                                : ContentFilter::includingApplications(filter.display(), filter.applications(), kept);
    guarded.setIncludeMenuBar(filter.includeMenuBar());
    return guarded;
}

}  // namespace qm::x11
