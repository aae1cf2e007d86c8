#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Platform/ContentFilter.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// Who owns what a top-level window puts on the screen, cached per window for the capture thread.
class X11WindowOwners {
public:
    explicit X11WindowOwners(const X11Connection& connection) : connection_(connection) {}

    // Reads the owners of windows not seen before and forgets windows that are gone.
    void update(const X11WindowTree& tree);
    void forget(xcb_window_t frame);

    // Whether the filter lets the window's pixels into a frame. A window nothing manages that
    // holds windows of its own (under a manager: a frame whose client is not listed yet) is let
    // in only when the filter would let in every process that draws in it.
    bool permits(const ContentFilter& filter, const X11TopLevel& window) const;

    // The filter without excepted windows whose number now belongs to another process: a reused
    // number must not let a stranger's window in.
    ContentFilter withoutReusedNumbers(const ContentFilter& filter, const X11WindowTree& tree) const;

private:
    struct Key {
        xcb_window_t frame;
        xcb_window_t client;
        bool isManaged;
        auto operator<=>(const Key&) const = default;
    };
    struct Owners {
        std::optional<std::int32_t> processID;
        int windowLayer = 0;
        std::vector<std::optional<std::int32_t>> innerProcessIDs;  // only for unlisted windows
    };
    const Owners* find(const X11TopLevel& window) const;

    const X11Connection& connection_;
    std::map<Key, Owners> owners_;
};

}  // namespace qm::x11
