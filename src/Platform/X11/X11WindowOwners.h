#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/ContentFilter.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11InnerWindows.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// Who owns what a top-level window puts on the screen, cached per window for the capture thread.
// Fails closed: a window whose owner is not read yet is not shown, nor is any window of this
// process, nor a window whose number a list names for another process (the number was handed
// out again); a window manager's frame keeps its last client's verdict until it is unmapped or
// destroyed, since its picture still holds that client's pixels when the client is gone; and
// while its client is unmapped or gone it is not shown at all.
class X11WindowOwners {
public:
    X11WindowOwners(const X11Connection& connection, std::int32_t selfProcessID)
        : connection_(connection), selfProcessID_(selfProcessID) {}

    // Reads the owners of windows not seen before, remembers the client each frame holds, and
    // forgets windows that are gone or unmapped.
    void update(const X11WindowTree& tree);
    // A window (frame or client) was destroyed, or a top-level unmapped.
    void forget(xcb_window_t window);

    // Whether the filter lets the window's pixels into a frame; `inner` are the windows inside it.
    // Under a window manager, neither a window it does not list (a frame before or after its
    // client) nor a frame whose client is unmapped or gone is shown.
    bool permits(const ContentFilter& filter, const X11TopLevel& window,
                 const std::vector<X11InnerWindow>& inner) const;
    // The parts of the window's picture (its own coordinates) that windows of other processes
    // inside it cover and the filter hides. A frame whose client is unmapped or gone keeps what
    // it hid before.
    std::vector<Rect> hiddenParts(const ContentFilter& filter, const X11TopLevel& window,
                                  const std::vector<X11InnerWindow>& inner);
    // Whether the window holds pixels of this process as far as is known: made by it, holding a
    // client of it, or a frame whose last client was one.
    bool isOwn(const X11TopLevel& window) const;

private:
    struct Key {
        xcb_window_t frame;
        xcb_window_t client;
        bool isManaged;
        auto operator<=>(const Key&) const = default;
    };
    struct Owners {
        std::optional<std::int32_t> processID;  // the client's
        int windowLayer = 0;
        std::optional<std::int32_t> frameProcessID;  // who made the top-level window itself
    };
    // What a window manager's frame held while it has been mapped: its last client, and what
    // windows inside it hid.
    struct FrameMemory {
        std::optional<xcb_window_t> client;
        Owners owners;
        std::vector<Rect> hiddenParts;
    };
    const Owners* find(const X11TopLevel& window) const;
    // The client the window's pixels belong to: its own, or a frame's last one.
    std::optional<std::pair<xcb_window_t, Owners>> verdictSource(const X11TopLevel& window) const;
    // A process the filter does not list is judged by its application, from its first window on.
    bool permitsProcess(const ContentFilter& filter, xcb_window_t window, int layer,
                        const std::optional<std::int32_t>& processID) const;

    const X11Connection& connection_;
    std::int32_t selfProcessID_;
    bool hasWindowManager_ = false;
    std::map<Key, Owners> owners_;
    std::unordered_map<xcb_window_t, FrameMemory> frames_;
};

}  // namespace qm::x11
