#pragma once

#include <string>

#include "Model/ShareableDisplay.h"
#include "Platform/ContentFilter.h"
#include "Platform/Geometry.h"

namespace qm {

// What to capture. Plans are told apart by their signature only.
struct CapturePlan {
    ContentFilter filter;
    ShareableDisplay display;
    std::string signature;
    Rect sourceRect;  // display-local points, y down
    Size canvasLogicalSize;
    bool usesTransparentCanvas = false;
    bool isFullDesktopCapture = false;
};

}  // namespace qm
