#pragma once

#include <vector>

#include "Platform/Geometry.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// Leaves out the windows whose part in `area` lies wholly under opaque windows above them, so
// they are neither read nor drawn. A window with an alpha channel or hidden parts covers nothing.
void dropCoveredWindows(std::vector<X11TopLevel>& bottomToTop, const Rect& area);

}  // namespace qm::x11
