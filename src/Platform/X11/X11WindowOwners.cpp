#include "Platform/X11/X11WindowOwners.h"

#include <algorithm>
#include <set>

#include "Platform/X11/X11ApplicationRegistry.h"
#include "Platform/X11/X11WindowDetails.h"

namespace qm::x11 {

void X11WindowOwners::update(const X11WindowTree& tree) {
    hasWindowManager_ = tree.hasWindowManager;
    std::set<Key> present;
    std::set<xcb_window_t> viewable;
    std::vector<X11TopLevel> unknown;
    for (const auto& w : tree.bottomToTop) {
        const Key key{w.frame, w.client, w.isManaged};
        present.insert(key);
        if (w.isViewable) viewable.insert(w.frame);
        if (!owners_.count(key)) unknown.push_back(w);
    }
    for (auto it = owners_.begin(); it != owners_.end();) {
        it = present.count(it->first) ? std::next(it) : owners_.erase(it);
    }
    for (auto it = frames_.begin(); it != frames_.end();) {
        it = viewable.count(it->first) ? std::next(it) : frames_.erase(it);
    }
    if (!unknown.empty()) {
        std::vector<X11TopLevel> frames = unknown;
        for (auto& f : frames) f.client = f.frame;
        const auto clients = readWindowOwnership(connection_, unknown);
        const auto makers = readWindowOwnership(connection_, frames);
        X11ApplicationRegistry& registry = X11ApplicationRegistry::shared();
        for (std::size_t i = 0; i < unknown.size(); ++i) {
            const X11TopLevel& w = unknown[i];
            const auto& client = clients[i];
            // A new window of a process: the process is named now if nothing named it before.
            if (client.processID) registry.applicationOf(*client.processID, client.naming);
            owners_[Key{w.frame, w.client, w.isManaged}] =
                Owners{client.processID, client.windowLayer, makers[i].processID};
        }
    }
    for (const auto& w : tree.bottomToTop) {
        const Owners* owners = find(w);
        if (!w.isManaged || !w.isViewable || !owners) continue;
        FrameMemory& memory = frames_[w.frame];
        if (memory.client != w.client) memory.hiddenParts.clear();
        memory.client = w.client;
        memory.owners = *owners;
    }
}

void X11WindowOwners::forget(xcb_window_t window) {
    for (auto it = owners_.begin(); it != owners_.end();) {
        it = it->first.frame == window || it->first.client == window ? owners_.erase(it) : std::next(it);
    }
    // A frame's memory outlives its client, not the frame.
    frames_.erase(window);
}

const X11WindowOwners::Owners* X11WindowOwners::find(const X11TopLevel& window) const {
    const auto it = owners_.find(Key{window.frame, window.client, window.isManaged});
    return it == owners_.end() ? nullptr : &it->second;
}

std::optional<std::pair<xcb_window_t, X11WindowOwners::Owners>> X11WindowOwners::verdictSource(
    const X11TopLevel& window) const {
    if (!window.isManaged) {
        if (const auto memory = frames_.find(window.frame); memory != frames_.end() && memory->second.client) {
            return std::pair{*memory->second.client, memory->second.owners};
        }
    }
    const Owners* owners = find(window);
    if (!owners) return std::nullopt;
    return std::pair{window.client, *owners};
}

bool X11WindowOwners::permitsProcess(const ContentFilter& filter, xcb_window_t window, int layer,
                                     const std::optional<std::int32_t>& processID) const {
    if (processID == selfProcessID_) return false;
    CaptureApplicationRef application;
    if (processID) {
        X11ApplicationRegistry& registry = X11ApplicationRegistry::shared();
        // A process seen only inside other windows is named after its executable.
        application = registry.known(*processID);
        if (!application) application = registry.applicationOf(*processID);
    }
    const CaptureApplication* known = application.get();
    // A listed number now held by another process: a stranger's window must not come in by it.
    // Excluded windows stay excluded whoever holds the number now: hiding too much is safe.
    const auto isReused = [&](const CaptureWindowRef& listed) {
        return listed && listed->windowID == window && listed->owningApplication &&
               listed->owningApplication->processID != processID;
    };
    const auto& listed = filter.windows();
    if (filter.kind() != ContentFilter::Kind::displayExcludingWindows &&
        std::any_of(listed.begin(), listed.end(), isReused)) {
        std::vector<CaptureWindowRef> kept;
        for (const auto& w : listed)
            if (!isReused(w)) kept.push_back(w);
        return filter.withWindows(std::move(kept)).permits(window, layer, known);
    }
    return filter.permits(window, layer, known);
}

bool X11WindowOwners::permits(const ContentFilter& filter, const X11TopLevel& window,
                               const std::vector<X11InnerWindow>& inner) const {
    const auto source = verdictSource(window);
    if (!source) return false;
    const auto& [client, owners] = *source;
    // Under a manager, a window it does not list is a frame before or after its client (its
    // picture may hold a client not read yet, or one gone): it is not shown.
    if (hasWindowManager_ && !window.isManaged && !window.isOverrideRedirect) return false;
    // A frame whose client is unmapped or gone shows only what was left in it.
    const auto memory = frames_.find(window.frame);
    if (memory != frames_.end() && memory->second.client && window.frame != client &&
        std::none_of(inner.begin(), inner.end(), [&](const auto& w) { return w.window == client; }))
        return false;
    if (owners.frameProcessID == selfProcessID_) return false;
    return permitsProcess(filter, client, owners.windowLayer, owners.processID);
}

bool X11WindowOwners::isOwn(const X11TopLevel& window) const {
    const auto isSelf = [&](const Owners& o) {
        return o.processID == selfProcessID_ || o.frameProcessID == selfProcessID_;
    };
    if (const Owners* owners = find(window); owners && isSelf(*owners)) return true;
    const auto memory = frames_.find(window.frame);
    return memory != frames_.end() && memory->second.client && isSelf(memory->second.owners);
}

std::vector<Rect> X11WindowOwners::hiddenParts(const ContentFilter& filter, const X11TopLevel& window,
                                               const std::vector<X11InnerWindow>& inner) {
    const auto source = verdictSource(window);
    if (!source) return {};
    const auto& [client, owners] = *source;
    std::vector<Rect> parts;
    for (const auto& w : inner) {
        // The frame's maker and the client draw the window; only other processes are judged apart.
        const bool isOwn = w.processID == owners.processID || w.processID == owners.frameProcessID;
        if (isOwn && w.processID != selfProcessID_) continue;
        if (!permitsProcess(filter, w.window, owners.windowLayer, w.processID)) parts.push_back(w.rect);
    }
    // A window manager's frame whose client is unmapped or gone still shows what was inside it:
    // what it hid stays hidden until the client shows again, repainted.
    if (hasWindowManager_ && !window.isOverrideRedirect) {
        FrameMemory& memory = frames_[window.frame];
        const bool showsClient = window.isManaged && std::any_of(inner.begin(), inner.end(), [&](const auto& w) {
            return w.window == window.client;
        });
        if (!showsClient) {
            for (const auto& r : memory.hiddenParts)
                if (std::find(parts.begin(), parts.end(), r) == parts.end()) parts.push_back(r);
        }
        memory.hiddenParts = parts;
    }
    return parts;
}

}  // namespace qm::x11
