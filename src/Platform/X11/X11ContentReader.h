#pragma once

#include "Platform/ShareableContent.h"
#include "Platform/X11/X11Connection.h"

namespace qm::x11 {

// One snapshot of the displays, windows (front to back) and applications (one per process).
ShareableContent readShareableContent(const X11Connection& connection, bool excludingDesktopWindows,
                                      bool onScreenWindowsOnly);

}  // namespace qm::x11
