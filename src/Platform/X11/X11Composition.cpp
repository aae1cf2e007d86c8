/*
 * Compares two frame compositions by matching layers on their keys, and returns the rectangles to
 * redraw, an empty list when nothing differs, or no value when the whole frame must count as
 * changed.
 */
#include "Platform/X11/X11Composition.h"

#include <algorithm>
#include <unordered_map>

namespace qm::x11 {

namespace {

using Layer = X11Composition::Layer;

// A moved layer adds its old and new frames, since both places change; one with new pixels in the
// same frame adds it once.
void addChange(std::vector<Rect>& changes, const Layer* from, const Layer* to) {
    if (from && to && *from == *to) return;
    if (from) changes.push_back(from->frame);
    if (to && !(from && from->frame == to->frame)) changes.push_back(to->frame);
}

}  // namespace

std::optional<std::vector<Rect>> changedAreas(const X11Composition& from, const X11Composition& to) {
    if (from.area != to.area || from.width != to.width || from.height != to.height ||
        from.generation != to.generation) {
        return std::nullopt;
    }
    std::unordered_map<std::uint32_t, std::size_t> fromIndex;
    for (std::size_t i = 0; i < from.layers.size(); ++i) fromIndex.emplace(from.layers[i].key, i);

    std::vector<Rect> changes;
    std::vector<bool> isKept(from.layers.size(), false);
    // Position in `from` of the last matched layer. With A, B, C becoming A, C, B the positions
    // run 0, 2, 1, and the step back ends the comparison.
    std::size_t lastKept = 0;
    bool hasKept = false;
    for (const Layer& layer : to.layers) {
        const auto it = fromIndex.find(layer.key);
        if (it == fromIndex.end()) {
            addChange(changes, nullptr, &layer);
            continue;
        }
        // Windows in both must keep their order: a restack changes what covers what.
        if (hasKept && it->second < lastKept) return std::nullopt;
        lastKept = it->second;
        hasKept = true;
        isKept[it->second] = true;
        addChange(changes, &from.layers[it->second], &layer);
    }
    // Layers that are gone uncover whatever was behind them.
    for (std::size_t i = 0; i < from.layers.size(); ++i) {
        if (!isKept[i]) addChange(changes, &from.layers[i], nullptr);
    }
    addChange(changes, from.cursor ? &*from.cursor : nullptr, to.cursor ? &*to.cursor : nullptr);
    return changes;
}

}  // namespace qm::x11
