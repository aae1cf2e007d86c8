/*
 * Finds a position's display label by its enumerator value, so the table must keep the
 * enumeration's order.
 */
#include "Model/CameraPosition.h"

namespace qm {

std::string_view label(CameraPosition position) {
    static constexpr std::array<std::string_view, 9> labels{
        "Top Left", "Top", "Top Right", "Left", "Center", "Right", "Bottom Left", "Bottom", "Bottom Right"};
    return labels[static_cast<std::size_t>(position)];
}

}  // namespace qm
